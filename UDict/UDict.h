// The dictionary module: a word list kept front-coded in memory, indexed by
// first letter, walked as a cursor, read from and written to a plain or a
// coded file. This header is everything a caller may use of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Dialogs.h"
#include "toolkit/StringList.h"

// ---- Entry coding ---------------------------------------------------------
//
// A coded entry is a header byte (bit 7 set, the three marks in bits 6 to 4,
// a prefix count of 0 to 15 in bits 3 to 0) followed by the word's bytes
// after the prefix; EntryCoding.cpp describes it in full.

// The entry for word, front-coded against prevWord, with the three marks.
std::string EncodeEntry(const std::string& prevWord, const std::string& word, bool mark40, bool mark20, bool mark10);
// The word of an entry (at least one byte: an empty one throws
// std::out_of_range) decoded against prevWord; writes all three marks from
// the header.
std::string DecodeEntry(const std::string& prevWord, std::string_view entry, bool& mark40, bool& mark20, bool& mark10);
// The next run of the letters a to z in line from position (counting from 1)
// on. Moves position past the run, or to 0 when none is left; a position of
// 0 or below asks for nothing.
std::string NextAlphaRun(const std::string& line, int32_t& position);

// ---- The dictionary object --------------------------------------------------

// A coded dictionary file that the letter index and the lookups cannot take:
// "Dictionary file NAME is damaged at line N".
class EDicFileDamaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A dictionary file of more entries than the entry list holds (2^31 - 1):
// "Dictionary file NAME holds more than N entries".
class EDicFileTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDicForm;
class TLookupIndex;
class TRunProbe;
struct TLetterIndex;

class TDic {
 public:
  // Reads the three dictionary paths from "Dic.ini" in the executable's
  // directory (built with TARNWISE_USER_SETTINGS: in the user's folder,
  // UserConfigDir()/tarnwise); loads no words. The paths' defaults name files
  // in the executable's directory.
  explicit TDic(bool skipWordCheck);
  // The same with the directory given, for "Dic.ini" and the defaults alike;
  // a missing final separator is added.
  TDic(bool skipWordCheck, const std::string& dicDir);
  // The defaults in dicDir, "Dic.ini" in settingsDir.
  TDic(bool skipWordCheck, const std::string& dicDir, const std::string& settingsDir);

  TStringList Entries;
  TStringList AuxList;
  unsigned char RangeFirst = 0;
  unsigned char RangeLast = 0;
  uint8_t RangeMinLen = 0;
  uint8_t RangeMaxLen = 0;
  std::array<uint8_t, 4> SavedRange{};
  unsigned char StartLetter = 0;
  uint8_t StartMinLen = 0;
  int32_t CurIndex = -1;
  std::string CurWord;
  std::string PrevWord;
  std::array<int32_t, 27> LetterIndex{};
  int32_t Mark40Count = 0;
  int32_t Mark20Count = 0;
  int32_t Mark10Count = 0;
  int32_t EntryCount = 0;
  bool Modified = false;
  bool SkipWordCheck = false;
  bool IndexStale = true;
  std::string DicDir;
  int32_t MaxWordLen = 0;
  bool Loaded = false;
  std::string DicFileName;
  std::string SmallDicFile;
  std::string MediumDicFile;
  std::string LargeDicFile;

  // Loading and saving.
  void LoadDicFile(const std::string& fileName);
  void LoadLargeDic();
  TModalResult QuerySave();
  void SaveDicFile(const std::string& fileName);
  // Every word that a plain save writes, in its order: a walk over a to z and
  // every length, or, past 255 letters, every entry's word in list order.
  // Moves the walk's range and cursor as the plain save does.
  void ForEachPlainWord(const std::function<void(std::string_view)>& take);

  // Letter index and range walk.
  void BuildLetterIndex();
  void SetRange(unsigned char first, uint8_t minLen, unsigned char last, uint8_t maxLen);
  bool GetNextWord(std::string& word, bool& mark40, bool& mark20, bool& mark10);
  void SaveRange();
  void RestoreRange();

  // Word check and lookups. What each verb answers, and where it leaves the
  // walk's cursor (CurIndex, CurWord, PrevWord):
  //
  //   IsValidWord     word is 1 to MaxWordLen letters a to z or A to Z; no
  //                   lookup, the cursor untouched
  //   FindWord        word, lower-cased in ASCII, is an entry; the marks of
  //                   the last word the walk read; the cursor as the walk of
  //                   the word's letter group leaves it, stopped at the first
  //                   word not below it, and the range restored
  //   IsWord          FindWord without the marks; the cursor as FindWord
  //   Contains        IsWord's answer by the quickest route; the cursor where
  //                   that route likes (below)
  //   FindWordByWalk  FindWord by the plain walk alone (below)
  bool IsValidWord(std::string word);
  bool FindWord(std::string word, bool& mark40, bool& mark20, bool& mark10);
  bool IsWord(std::string word);
  // IsWord's answer by the quickest route. Where that route is the walk, the
  // walk's cursor moves as IsWord moves it, so a caller that asks many words
  // and leaves the dictionary to others ends with IsWord of the last word,
  // which leaves the cursor exactly as a run of IsWord calls would.
  bool Contains(const std::string& word);
  // FindWord by the plain walk alone, the reference that FindWord's faster
  // route is measured against: the same result, marks and cursor.
  bool FindWordByWalk(std::string word, bool& mark40, bool& mark20, bool& mark10);

  // The path of "Dic.ini".
  std::string SettingsFileName() const;
  // Bytes held for the loaded words: the entries and the lookup structures.
  std::size_t MemoryBytes() const;

 private:
  friend class TRunProbe;
  // Built on the first lookup after Entries or the letter index change; a
  // copy of the dictionary starts without one.
  struct TLookupCache {
    std::unique_ptr<TLookupIndex> Index;
    TLookupCache();
    ~TLookupCache();
    TLookupCache(const TLookupCache&);
    TLookupCache& operator=(const TLookupCache&);
  };
  TLookupCache lookupIndex_;
  std::string SettingsFile;
  // The large dictionary's path when its last load failed part way (the
  // file exists but could not be read); the next LoadLargeDic asks again.
  std::string unloadableLargeDic_;
  const TLookupIndex* CurrentLookupIndex();
  // Puts a letter index in place, with its counts, as BuildLetterIndex would.
  void SetLetterIndex(const TLetterIndex& index);
  // The version of Entries that a coded load made and checked, 0 for none:
  // its words are of the letters a to z, each entry takes no more than the
  // word above has and none sorts before it, so the lookup structures cover
  // every letter group of its letter index.
  uint64_t checkedEntries_ = 0;
  bool FindWordImpl(std::string word, bool& mark40, bool& mark20, bool& mark10, bool walkOnly);
};

// ---- Runs of a text asked in place -----------------------------------------

// IsWord's answers for runs of a few lengths read where they stand in a text,
// for asking millions of them: each run is lowered and checked as it is read,
// hashed once and tried against a small table of the dictionary's words of
// its length that stays in the cache (for the shortest lengths a bit for
// every string of letters, otherwise a filter); only a run that passes is
// looked up further. For runs of up to twelve letters with the word check
// on, the probe keeps the words of its lengths itself, decoded from the
// entries with the lookup structures' own test of which letter groups they
// cover, and answers from them without building those structures; otherwise
// the lookup structures give the answer.
//
// A probe is made for a dictionary and reads it, unchanged, for as long as
// it lives: its Contains asks the dictionary nothing that moves its cursor
// or builds anything, so any number of threads may ask one probe at once.
// Making it brings the letter index and the lookup structures up to date, as
// the first lookup would, and leaves the cursor and the range as they were.
class TRunProbe {
 public:
  // For the runs of minLength to maxLength bytes (1 to 255).
  TRunProbe(TDic& dic, std::size_t minLength, std::size_t maxLength);
  ~TRunProbe();
  TRunProbe(const TRunProbe&) = delete;
  TRunProbe& operator=(const TRunProbe&) = delete;

  // IsWord of the length bytes at run (a length the probe was made for),
  // lower-cased in ASCII: the same answer, without a string for the run.
  bool Contains(const char* run, std::size_t length) const;
  // The runs of length bytes that begin at text[0] to text[count - 1] (so
  // count + length - 1 bytes are read), each read as it stands or, with
  // backwards, back to front: the offset of each that Contains takes for a
  // word, appended to starts in rising order. One pass over the bytes, each
  // run's number rolled on from the one before.
  void FindWords(const char* text, std::size_t count, std::size_t length, bool backwards,
                 std::vector<std::size_t>& starts) const;
  // IsValidWord of the run lower-cased, as the dictionary answered it when
  // the probe was made: letters a to z or A to Z, no more of them than the
  // longest word has.
  bool PassesWordCheck(const char* run, std::size_t length) const;

  // Bytes held by the tables, for measuring.
  std::size_t ByteSize() const;

 private:
  struct TTable;
  bool ContainsOdd(const TTable& table, const char* run, std::size_t length) const;

  // The words of the probe's lengths in letter groups that the lookup
  // structures would cover, as numbers, and which groups those are.
  void DecodeWords(const TDic& dic, std::vector<std::vector<uint64_t>>& numbers, std::array<bool, 26>& covered);
  // The same for entries a coded load checked, which the lookup structures
  // cover whole: in stretches of about equal size side by side.
  void DecodeCheckedWords(const TDic& dic, std::vector<std::vector<uint64_t>>& numbers);

  std::size_t minLength_;
  std::vector<TTable> tables_;  // by length from minLength_
  const TLookupIndex* index_ = nullptr;
  bool skipWordCheck_ = false;
  int32_t maxWordLen_ = 0;
};

// The module's two dictionaries: empty until the window program creates them
// at its start, before the application object; never freed.
extern TDic* Dic1;
extern TDic* Dic2;
// Creates Dic1 and then Dic2, each reading "Dic.ini" in the executable's
// directory.
void CreateModuleDictionaries();

// ---- The hidden form --------------------------------------------------------

// Hosts the open-file dialog; never shown.
class TDicForm {
 public:
  TDicForm();
  virtual ~TDicForm();
  TDicForm(const TDicForm&) = delete;
  TDicForm& operator=(const TDicForm&) = delete;

  TOpenDialog OpenDialog1;

  // Asked whether the form may close: offers to save a changed Dic1, then a
  // changed Dic2; Cancel keeps it open.
  void FormCloseQuery(void* sender, bool& canClose);
};

// The form, or nullptr until EnsureDicForm makes it.
extern TDicForm* DicForm;
// Creates the form with the installed factory, stores it in DicForm and
// returns it. Called only while DicForm is nullptr.
TDicForm* EnsureDicForm();
// The window installs a factory that makes the form as a child of the main
// window (destroyed with it, which empties DicForm); without one the form is a
// plain object that lives until the program ends.
void SetDicFormFactory(std::function<TDicForm*()> factory);
