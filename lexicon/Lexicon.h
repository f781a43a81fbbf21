// A reader of a WordNet 3.0 database as it stands in its folder: the index
// files (index.noun, index.verb, index.adj, index.adv), the data files
// (data.*) and the exception lists (*.exc). It needs only the standard
// library and knows nothing of puzzles.
//
// The files are read lazily: an index file is read into memory the first
// time many words are asked of its part of speech (a table of its lines,
// and for each piece of the file checked on a thread of its own a table of
// its lemmas by their hashes; the first few words of a large file are
// searched by halves on disk), an exception list likewise, and a data file
// is read a line at a time at the byte offsets that the index gives.
//
// The files are outside input. Every field, count and offset is checked
// before it is used; a file that does not hold what the format says raises
// ELexiconDamaged ("Lexicon file PATH is damaged at line N", or "at byte N"
// for a data file). Nothing is read past a file's end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TPartOfSpeech { Noun, Verb, Adjective, Adverb };

// "n.", "v.", "adj.", "adv.".
std::string_view PartOfSpeechLabel(TPartOfSpeech pos);

// A lexicon file that is missing, unreadable or damaged.
class ELexiconError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class ELexiconDamaged : public ELexiconError {
 public:
  using ELexiconError::ELexiconError;
};

// One synset's words and gloss.
struct TSynset {
  TPartOfSpeech Pos = TPartOfSpeech::Noun;
  // The synset's words, underscores turned to spaces, adjective markers
  // such as "(a)" taken off.
  std::vector<std::string> Words;
  // The gloss without its quoted example sentences.
  std::string Gloss;
  // The example sentences, quotes taken off.
  std::vector<std::string> Examples;
};

// One sense of a looked-up word.
struct TSense : TSynset {
  // The base form whose index entry gave this sense.
  std::string Lemma;
  std::vector<TSynset> Hypernyms;
};

// Where a synset stands: its part of speech and its data file's byte offset.
struct TSynsetRef {
  TPartOfSpeech Pos = TPartOfSpeech::Noun;
  std::uint32_t Offset = 0;
  bool operator==(const TSynsetRef&) const = default;
};

// The kinds of pointer from a synset (or one of its words) to another that
// the lexicon hands on; the database's other pointers are left out.
enum class TPointerKind {
  Hypernym,               // "@" and "@i" (instance hypernym)
  Hyponym,                // "~" and "~i" (instance hyponym)
  SimilarTo,              // "&", between adjectives
  AlsoSee,                // "^"
  DerivationallyRelated,  // "+", between words
};

// One pointer of a synset. A pointer between words names them by their
// place (from 1) among the words of the synsets; 0 for the whole synset.
struct TPointer {
  TPointerKind Kind = TPointerKind::Hypernym;
  TSynsetRef Target;
  int SourceWord = 0;
  int TargetWord = 0;
};

// A synset with its pointers.
struct TLinkedSynset : TSynset {
  TSynsetRef Self;
  std::vector<TPointer> Pointers;
};

class TLexicon {
 public:
  // An index file larger than this is searched on disk for its first few
  // words, and read into memory only once more are asked.
  static constexpr std::size_t kDiskSearchAbove = 256 * 1024;
  // An index file read into memory has its lines checked in pieces of
  // about this many bytes, side by side on threads of their own.
  static constexpr std::size_t kIndexPieceBytes = 1 << 20;

  // The database in dir (a trailing slash is optional). Nothing is opened
  // until a word is asked. diskSearchAbove: see kDiskSearchAbove;
  // indexPieceBytes: see kIndexPieceBytes.
  explicit TLexicon(std::string dir, std::size_t diskSearchAbove = kDiskSearchAbove,
                    std::size_t indexPieceBytes = kIndexPieceBytes);
  ~TLexicon();
  TLexicon(const TLexicon&) = delete;
  TLexicon& operator=(const TLexicon&) = delete;

  // The folder named by WNSEARCHDIR when it is set and not empty, else
  // /usr/share/wordnet.
  static std::string DefaultDir();
  // Whether dir holds the four index files and the four data files, as
  // regular files.
  static bool Present(const std::string& dir);

  const std::string& Dir() const { return dir_; }

  // Reads every index file and exception list into memory now. After it,
  // BaseForms, Knows, Lookup, TaggedSenseCount, SenseSynsets, SenseCount,
  // ReadLinked and ForEachPossibleBaseForm read no more than the data files
  // (each reader holding a handle of its own) and change nothing else, so
  // that many threads may ask them at once; before it, and the other calls
  // at any time, only one thread at a time.
  void LoadAll();
  // Reads one part of speech's index file into memory now, as LoadAll
  // does; LoadExceptionLists reads every exception list and joins them.
  // The four parts and the exception lists may be read on five threads at
  // once while nothing else asks the lexicon; LoadAll after them reads
  // nothing more.
  void LoadPart(TPartOfSpeech pos);
  void LoadExceptionLists();

  // The base forms of word in one part of speech, by the database's own
  // rules: the exception list first, then the word itself, then the
  // endings detached by the rules; only forms that the index holds, each
  // once. The word is lower-cased and spaces become underscores.
  std::vector<std::string> BaseForms(std::string_view word, TPartOfSpeech pos);
  // The base forms in every part of speech, nouns first, each once.
  std::vector<std::string> BaseForms(std::string_view word);

  // The forms that the exception lists and the detachment rules of every
  // part of speech give for a word of lower-case letters, the word itself
  // among them, whether the index holds them or not, given one by one to f
  // (a form may come more than once). Cheap: no index is read.
  void ForEachPossibleBaseForm(std::string_view word, const std::function<void(std::string_view form)>& f);

  // Calls f with every lemma of every index (lower case, underscores for
  // spaces) and its part of speech, nouns first, each index in its order.
  // Reads every index file.
  void ForEachLemma(const std::function<void(std::string_view lemma, TPartOfSpeech pos)>& f);

  // The sizes of the data files, as a text that changes when the database
  // does; empty when a file is missing.
  std::string Signature();

  // Whether any part of speech holds a base form of word.
  bool Knows(std::string_view word);

  // Every sense of the word's base forms, in the database's order: nouns,
  // verbs, adjectives, adverbs, and within each the order of the index
  // entry. A synset reached from two base forms comes once.
  std::vector<TSense> Lookup(std::string_view word);

  // The sum of the tagged-sense counts of the word's base forms.
  long TaggedSenseCount(std::string_view word);

  // The synsets of the word's senses, in Lookup's order, each once, and the
  // base form (as the index spells it) whose entry gave each.
  std::vector<std::pair<TSynsetRef, std::string>> SenseSynsets(std::string_view word);
  // How many senses the word's base forms have in all parts of speech (a
  // synset reached from two base forms counts twice). Cheap: the index alone.
  int SenseCount(std::string_view word);
  // The synset at ref with its pointers. A source word's place is checked
  // against the synset's words; a target (and its word's place) only when
  // it is read: the caller checks TargetWord against the target's words.
  TLinkedSynset ReadLinked(TSynsetRef ref);

  // Calls f with the gloss (examples left out) of every synset of the
  // database, file by file. Reads the whole of every data file.
  void ForEachGloss(const std::function<void(std::string_view gloss)>& f);

 private:
  struct TPart;
  struct TIndexEntry {
    long TaggedCount = 0;
    std::vector<std::uint32_t> Offsets;
  };
  TPart& Part(TPartOfSpeech pos);
  void LoadIndex(TPart& part);
  void LoadExceptions(TPart& part);
  void LoadAllExceptions();
  // The index line of lemma, or an empty view.
  std::string_view FindIndexLine(TPart& part, std::string_view lemma);
  // In an index read into memory: the place in its lines of lemma's, whose
  // LemmaHash is hash, or kNoLine.
  static constexpr std::size_t kNoLine = ~std::size_t{0};
  static std::size_t LineOf(const TPart& part, std::string_view lemma, std::uint64_t hash);
  bool InIndex(TPart& part, std::string_view lemma);
  // Adds to forms the base forms of w (lower case, underscores for spaces,
  // not empty) in one part of speech that forms does not hold yet.
  void AddBaseForms(const std::string& w, TPartOfSpeech pos, std::vector<std::string>& forms);
  // line: as FindIndexLine gave it.
  TIndexEntry ParseIndexLine(TPart& part, std::string_view line, std::string_view lemma);
  // Calls visit(pos, part, lemma, entry) for the index entry of each base
  // form of word, in every part of speech in turn.
  template <typename Visit>
  void ForEachIndexEntry(std::string_view word, Visit&& visit);
  TSynset ReadSynset(TPart& part, std::uint32_t offset, std::vector<std::pair<TPartOfSpeech, std::uint32_t>>* hypernyms,
                     std::vector<TPointer>* pointers = nullptr);

  std::string dir_;
  std::size_t diskSearchAbove_;
  std::size_t indexPieceBytes_;
  // Every part's exception list in one, for ForEachPossibleBaseForm.
  bool allExceptionsLoaded_ = false;
  std::unordered_map<std::string, std::vector<std::string>> allExceptions_;
  // A bit for each inflected form of theirs, by its hash: most words are no
  // exception, and are turned away without a look-up.
  std::array<std::uint64_t, 1024> exceptionFilter_ = {};
  std::array<std::unique_ptr<TPart>, 4> parts_;
};
