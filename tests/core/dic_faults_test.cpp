// Faults that lose nothing, and bad input at scale: a save or a settings write
// that fails part way leaves the old file whole, a load that fails leaves the
// dictionary as it was, and damaged or outsized files are refused or loaded
// without harm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "UDict/UDict.h"
#include "support/Child.h"
#include "support/DicHelpers.h"
#include "support/Expect.h"
#include "support/FakeUserInterface.h"
#include "support/FaultyReads.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// What a caller can see of a loaded dictionary.
struct DicState {
  std::vector<std::string> entries;
  std::array<int32_t, 27> letterIndex;
  int32_t maxWordLen;
  bool loaded;
  std::string fileName;
  bool operator==(const DicState&) const = default;
};

DicState StateOf(const TDic& dic) {
  return {Items(dic.Entries), dic.LetterIndex, dic.MaxWordLen, dic.Loaded, dic.DicFileName};
}

// A folder that the user "nobody" may enter and read but not write, inside a
// test folder that anyone may enter.
std::string ReadOnlyFolder(const TempDir& dir) {
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::all);
  const std::string folder = dir.Path("ro");
  std::filesystem::create_directory(folder);
  return folder;
}

void Protect(const std::string& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
}

void SkipIfLimitsFailed(const ChildResult& r) {
  if (r.output.rfind("limits: ", 0) == 0) GTEST_SKIP() << r.output;
}

class Faults : public DicTest {};

// The number n written in letters, a for 0 and z for 25, length letters long:
// in the order of the numbers.
std::string FixedWord(int n, int length) {
  std::string word(static_cast<std::size_t>(length), 'a');
  for (int i = length - 1; i >= 0; --i, n /= 26) word[static_cast<std::size_t>(i)] = static_cast<char>('a' + n % 26);
  return word;
}

// ---- Saves ------------------------------------------------------------------

TEST_F(Faults, ASaveIntoAFolderThatCannotBeWrittenLeavesTheOldFile) {
  LoadBytes("ant bee cat");
  const std::string folder = ReadOnlyFolder(dir);
  const std::string old = "\200old\r\n";
  for (const char* name : {"out.dic", "out.txt"}) {
    WriteFile(folder + "/" + name, old);
    std::filesystem::permissions(folder + "/" + name, std::filesystem::perms::all);  // the file itself may be written
  }
  Protect(folder);
  const auto before = FilesIn(folder);
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"out.dic", "exception: Cannot create file \"" + folder + "/out.dic\". Permission denied"},
      {"out.txt", "exception: File access denied"},
      {"new.dic", "exception: Cannot create file \"" + folder + "/new.dic\". Permission denied"},
  };
  for (const Case& c : cases) {
    ui.AnswerNext(TModalResult::Yes);  // overwrite
    const ChildResult r = RunInChild({.unprivileged = true}, [&] {
      dic.SaveDicFile(folder + "/" + c.name);
      return std::string("saved");
    });
    SkipIfLimitsFailed(r);
    EXPECT_EQ(r.output, c.message) << c.name;
  }
  EXPECT_EQ(ReadFile(folder + "/out.dic"), old);
  EXPECT_EQ(ReadFile(folder + "/out.txt"), old);
  EXPECT_EQ(FilesIn(folder), before);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
}

// ---- Loads ------------------------------------------------------------------

TEST_F(Faults, ALoadThatFailsLeavesTheDictionaryAsItWas) {
  LoadBytes("ant bee cat");
  const DicState before = StateOf(dic);

  std::filesystem::create_directory(dir.Path("folder.dic"));
  dic.LoadDicFile(dir.Path("folder.dic"));
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file " + dir.Path("folder.dic") + " not found"));
  EXPECT_EQ(StateOf(dic), before);

  // A file that may not be read, as plain text and coded.
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::all);
  for (const std::string& bytes : {std::string("dog emu"), CodedFile({"dog", "emu"})}) {
    WriteFile(dir.Path("secret.dic"), bytes);
    std::filesystem::permissions(dir.Path("secret.dic"), std::filesystem::perms::owner_read);
    const ChildResult r = RunInChild({.unprivileged = true}, [&] {
      std::string seen;
      try {
        dic.LoadDicFile(dir.Path("secret.dic"));
        seen = "loaded";
      } catch (const EInOutError& e) {
        seen = e.what();
      }
      return seen + (StateOf(dic) == before ? " / kept" : " / changed") + (dic.IsWord("bee") ? " / bee" : "");
    });
    SkipIfLimitsFailed(r);
    EXPECT_EQ(r.output, "File access denied / kept / bee");
  }
  EXPECT_EQ(StateOf(dic), before);
}

// A pipe would hold a load up for ever and a device might never end: neither
// is taken for a dictionary file, and a save never puts a file in their place.
TEST_F(Faults, PipesAndDevicesAreNoDictionaryFiles) {
  LoadBytes("ant bee cat");
  const DicState before = StateOf(dic);
  const std::string pipe = dir.Path("pipe.dic");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& name : {pipe, std::string("/dev/zero")}) {
    const ChildResult r = RunInChild({}, [&] {
      ::alarm(20);  // a load that blocks or reads for ever ends the child
      dic.LoadDicFile(name);
      return (StateOf(dic) == before ? "kept: " : "changed: ") + ui.messages.back();
    });
    EXPECT_EQ(r.output, "kept: Dictionary file " + name + " not found");
  }

  // Named in Dic.ini, the pipe is asked about like a missing file.
  WriteFile(dir.Path("Dic.ini"), "[Files]\nLarge Dictionary=" + pipe + "\n");
  ui.ChooseNext(dir.Path("words.dic"));
  const ChildResult r = RunInChild({}, [&] {
    ::alarm(20);
    dic.LoadLargeDic();
    return std::to_string(ui.dialogs.size()) + " " + dic.DicFileName;
  });
  EXPECT_EQ(r.output, "1 " + dir.Path("words.dic"));

  const auto files = FilesIn(dir.Path(""));
  for (const char* name : {"pipe.dic", "pipe.txt"}) {
    const std::string path = dir.Path(name);
    if (name != std::string("pipe.dic")) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    ui.AnswerNext(TModalResult::Yes);
    EXPECT_THROW_WITH_MESSAGE(
        dic.SaveDicFile(path), std::runtime_error,
        name == std::string("pipe.dic") ? "Cannot create file \"" + path + "\". Invalid argument" : "I/O error 22");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
  std::vector<std::string> expected = files;
  expected.push_back("pipe.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir.Path("")), expected);
}

// A coded file is read a piece at a time; lines and line breaks that straddle
// two pieces load as they would from one piece.
TEST_F(Faults, CodedLinesAcrossReadPiecesLoadAsOne) {
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t shift = 0; shift < 6; ++shift) {
    for (const std::string breakText : {"\r\n", "\n", "\r", "\r\r", "\r\n\r\n"}) {
      // The first entry's end, and the breaks after it, fall about the end of
      // the first piece.
      const std::string first = "\x80" + std::string(kPiece - 4 + shift, 'a');
      const std::string bytes = first + breakText + "\200b" + breakText + "\200c\r\n\201d";
      TStringList model;
      model.SetText(bytes);
      std::vector<std::string> expected;
      for (const std::string& item : Items(model))
        if (!item.empty()) expected.push_back(item);
      LoadBytes(bytes);
      EXPECT_THAT(Items(dic.Entries), ElementsAreArray(expected)) << shift << " " << breakText.size();

      // A damaged last line is named by its number, empty lines counted.
      WriteFile(dir.Path("bad.dic"), bytes + breakText + "\200B");
      model.SetText(bytes + breakText + "\200B");
      EXPECT_THROW_WITH_MESSAGE(
          dic.LoadDicFile(dir.Path("bad.dic")), EDicFileDamaged,
          "Dictionary file " + dir.Path("bad.dic") + " is damaged at line " + std::to_string(model.Count()));
    }
  }
  // A NUL at the start of the second piece is damage in the second line.
  const std::string first = "\x80" + std::string(kPiece - 3, 'a') + "\r\n";
  ASSERT_EQ(first.size(), kPiece);
  WriteFile(dir.Path("bad.dic"), first + std::string("\0\200b\r\n", 5));
  try {
    dic.LoadDicFile(dir.Path("bad.dic"));
    ADD_FAILURE() << "loaded";
  } catch (const EDicFileDamaged& e) {
    EXPECT_EQ(std::string(e.what()), "Dictionary file " + dir.Path("bad.dic") + " is damaged at line 2");
  }
}

// The bytes this process has read through the system so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST_F(Faults, ADamagedCodedFileIsRefusedAtItsFirstBadLineUnread) {
  LoadBytes("ant bee cat");
  const DicState before = StateOf(dic);
  // After a word of two letters, 100,000 entries that take 15 bytes from the
  // word before them, which is too short.
  std::string bytes = "\200ab\r\n";
  for (int i = 0; i < 100000; ++i) bytes += "\x8F\r\n";
  WriteFile(dir.Path("bad.dic"), bytes);
  const long long readBefore = BytesRead();
  EXPECT_THROW_WITH_MESSAGE(dic.LoadDicFile(dir.Path("bad.dic")), EDicFileDamaged,
                            "Dictionary file " + dir.Path("bad.dic") + " is damaged at line 2");
  const long long readAfter = BytesRead();
  if (readBefore >= 0 && readAfter >= 0) {
    EXPECT_LT(readAfter - readBefore, static_cast<long long>(bytes.size() / 2));
  }
  EXPECT_EQ(StateOf(dic), before);

  // After a word of 15 letters the same entries are repeats of it.
  WriteFile(dir.Path("repeats.dic"), "\200unconsciousness\r\n" + bytes.substr(5));
  dic.LoadDicFile(dir.Path("repeats.dic"));
  EXPECT_EQ(dic.Entries.Count(), 100001);
  EXPECT_TRUE(dic.IsWord("unconsciousness"));
}

TEST_F(Faults, APlainLineOfTenMillionBytesLoads) {
  constexpr std::size_t kLine = 10'000'000;
  // Words of one to four letters between all sorts of separators, no line
  // break anywhere.
  std::mt19937 rng(7);
  std::string line;
  line.reserve(kLine + 8);
  // The words met, by their number in base 27 (a word of up to four letters).
  const auto number = [](std::string_view w) {
    std::size_t n = 0;
    for (const char c : w) n = n * 27 + static_cast<std::size_t>(c - 'a' + 1);
    return n;
  };
  std::vector<bool> met(27 * 27 * 27 * 27);
  const std::string separators = " ,.'-0\t\xD7;";
  while (line.size() + 5 <= kLine) {
    std::string word(1 + rng() % 4, 'a');
    for (char& c : word) c = static_cast<char>('a' + rng() % 26);
    line += word;
    met[number(word)] = true;
    line += separators[rng() % separators.size()];
  }
  line.resize(kLine, ' ');
  LoadBytes(line);
  const std::vector<std::string> words = DecodedWords(dic.Entries);
  EXPECT_EQ(words.size(), static_cast<std::size_t>(std::count(met.begin(), met.end(), true)));
  EXPECT_TRUE(std::adjacent_find(words.begin(), words.end(), std::greater_equal<>()) == words.end());
  EXPECT_TRUE(std::all_of(words.begin(), words.end(), [&](const std::string& w) { return met[number(w)]; }));
  EXPECT_EQ(dic.MaxWordLen, 4);
  EXPECT_TRUE(dic.IsWord(words.front()));
  EXPECT_TRUE(dic.IsWord(words.back()));

  // One word of ten million letters.
  LoadBytes(std::string(kLine, 'q'));
  EXPECT_EQ(dic.Entries.Count(), 1);
  EXPECT_EQ(dic.MaxWordLen, static_cast<int32_t>(kLine));
  EXPECT_TRUE(dic.IsValidWord(std::string(kLine, 'q')));
  EXPECT_FALSE(dic.IsWord(std::string(kLine, 'q')));  // beyond what a lookup's lengths reach
  EXPECT_FALSE(dic.IsWord("q"));
  dic.SaveDicFile(dir.Path("long.txt"));
  EXPECT_EQ(ReadFile(dir.Path("long.txt")), std::string(kLine, 'q') + "\r\n");
}

// A read of a dictionary file that fails, at any byte, is an error with the
// system's number, and the dictionary stays as it was; one that is
// interrupted or falls short loses nothing. The format test and the load read
// one open file, so that a file put in the other's place between the two
// cannot have its bytes read as the other format: each load opens the file
// once and closes it.
TEST_F(Faults, AReadThatFailsAtAnyByteLeavesTheDictionaryAsItWas) {
  std::vector<std::string> many;
  for (int i = 0; i < 40000; ++i) many.push_back(FixedWord(i, 5));
  const std::string manyCoded = CodedFile(many);
  ASSERT_GT(manyCoded.size(), std::size_t{1} << 17);  // more than one piece
  std::string manyPlain;
  for (const std::string& w : many) manyPlain += w + "\n";
  constexpr std::size_t kFirstPiece = 1 << 16;
  struct File {
    const char* what;
    bool coded;
    std::string bytes;
    std::vector<std::string> words;
  } files[] = {
      {"coded", true, CodedFile({"ant", "bee", "cat"}), {"ant", "bee", "cat"}},
      {"coded, many pieces", true, manyCoded, many},
      {"plain", false, "ant bee cat", {"ant", "bee", "cat"}},
      {"plain, many pieces", false, manyPlain, many},
      {"plain after a high first byte", false, "\xE9t\xE9 ant bee", {"ant", "bee", "ete"}},
      {"plain in UTF-16", false, std::string("\xFF\376a\0n\0t\0 \0b\0e\0e\0", 16), {"ant", "bee"}},
  };
  LoadBytes("dog emu");
  const DicState before = StateOf(dic);
  const std::string path = dir.Path("read.dic");
  for (const File& f : files) {
    WriteFile(path, f.bytes);
    // The bytes a read may fail at: all of a small file, and of a large one
    // the first few and those around the ends of its pieces.
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < f.bytes.size(); ++k)
      if (f.bytes.size() < 100 || k < 10 || (k + 2) % (std::size_t{1} << 16) < 5) at.push_back(k);
    for (const std::size_t k : at) {
      SCOPED_TRACE(std::string(f.what) + ", failing at " + std::to_string(k));
      TReadFaults faults;
      faults.Path = path;
      faults.FailAt = k;
      const TFaultyReads reads(faults);
      // The format test reads the first piece as text; the rest of a coded
      // file is the coded load's.
      if (f.coded && k >= kFirstPiece)
        EXPECT_THROW_WITH_MESSAGE(dic.LoadDicFile(path), EStreamError, "Stream read error");
      else EXPECT_THROW_WITH_MESSAGE(dic.LoadDicFile(path), EInOutError, "I/O error 5");
      EXPECT_EQ(StateOf(dic), before);
      EXPECT_EQ(reads.Opens(), 1);
      EXPECT_EQ(reads.Closes(), 1);
    }
    const struct {
      const char* what;
      std::size_t mostPerRead;
      bool interrupt;
      std::size_t failAt;
    } losingNothing[] = {
        {"interrupted", 0, true, TReadFaults::kNever},
        {"a byte a read", 1, false, TReadFaults::kNever},
        {"seven bytes a read", 7, false, TReadFaults::kNever},
        {"interrupted, 4 KiB a read", 4096, true, TReadFaults::kNever},
        {"failing just past the end", 0, false, f.bytes.size() + 1},
    };
    for (const auto& row : losingNothing) {
      // A byte a read of a large file takes long: its pieces are seen at 4 KiB.
      if (f.bytes.size() > 1000 && row.mostPerRead == 1) continue;
      SCOPED_TRACE(std::string(f.what) + ", " + row.what);
      TReadFaults faults;
      faults.Path = path;
      faults.MostPerRead = row.mostPerRead;
      faults.Interrupt = row.interrupt;
      faults.FailAt = row.failAt;
      const TFaultyReads reads(faults);
      dic.LoadDicFile(path);
      EXPECT_EQ(DecodedWords(dic.Entries), f.words);
      EXPECT_EQ(reads.Opens(), 1);
      EXPECT_EQ(reads.Closes(), 1);
      LoadBytes("dog emu");
    }
  }
  // A damaged file is opened once too.
  WriteFile(path, "\200bee\r\n\200ant\r\n");
  TReadFaults watched;
  watched.Path = path;
  const TFaultyReads reads(watched);
  EXPECT_THROW(dic.LoadDicFile(path), EDicFileDamaged);
  EXPECT_EQ(reads.Opens(), 1);
  EXPECT_EQ(reads.Closes(), 1);
}

// The entry list holds at most 2^31 - 1 entries: a coded or a plain file of
// more is refused with a message that says so, and the dictionary stays as it
// was. Seen under a lower limit, since 2^31 entries take ten gigabytes; the
// scale tests read a coded file of 2^31 lines.
TEST_F(Faults, AFileOfMoreEntriesThanTheListHoldsIsRefused) {
  LoadBytes("ant bee cat");
  const DicState before = StateOf(dic);
  const TStringListLimitForTesting limit(1000);
  // One-byte entries: repeats of a word of fifteen letters.
  const std::string first = "\200unconsciousness\r\n";
  std::string repeats;
  for (int i = 0; i < 999; ++i) repeats += "\x8F\r\n";
  // Plain words: aaa, aab, ...
  std::vector<std::string> distinct;
  for (int i = 0; i < 1001; ++i)
    distinct.push_back(
        {static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)});
  std::string plain1000, plain1001;
  for (int round = 0; round < 20; ++round)
    for (int i = 0; i < 1000; ++i) plain1000 += distinct[static_cast<std::size_t>((i * 7 + round) % 1000)] + "\n";
  plain1001 = plain1000 + distinct[1000];
  struct Case {
    const char* what;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"coded, as many as the list holds", first + repeats + "\r\n\r\n", false},
      {"coded, one more", first + repeats + "\x8F", true},
      {"plain, as many distinct words, each twenty times", plain1000, false},
      {"plain, one more", plain1001, true},
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path("big.dic"), c.bytes);
    try {
      dic.LoadDicFile(dir.Path("big.dic"));
      EXPECT_FALSE(c.refused) << c.what;
      EXPECT_EQ(dic.Entries.Count(), 1000) << c.what;
      EXPECT_EQ(dic.EntryCount, 1000) << c.what;
    } catch (const EDicFileTooLarge& e) {
      EXPECT_TRUE(c.refused) << c.what;
      EXPECT_EQ(std::string(e.what()), "Dictionary file " + dir.Path("big.dic") + " holds more than 1000 entries");
      EXPECT_EQ(StateOf(dic), before) << c.what;
    }
    LoadBytes("ant bee cat");
  }
}

// A plain load keeps each distinct word once as it reads, so its memory
// follows the words it keeps, not the words it reads: 100 MB of one-letter
// words (50 million of them, 26 distinct) cost less than 2 MB of 400,000
// distinct words, where a record for every word read cost 900 MB.
TEST_F(Faults, APlainLoadsMemoryFollowsTheDistinctWords) {
  constexpr std::size_t kRepeatsBytes = 100'000'000;
  std::string block;
  for (int i = 0; i < 1000; ++i) block += static_cast<char>('a' + (i * 7) % 26) + std::string(i % 3 ? " " : "\r\n");
  {
    std::ofstream out(dir.Path("repeats.txt"), std::ios::binary);
    for (std::size_t written = 0; written < kRepeatsBytes; written += block.size()) out << block;
  }
  std::string distinct;
  for (int i = 0; i < 400'000; ++i) distinct += FixedWord(i, 4) + " ";
  WriteFile(dir.Path("distinct.txt"), distinct);
  WriteFile(dir.Path("tiny.txt"), "a");

  const auto peak = [&](const char* name, std::size_t words) {
    const ChildResult r = RunInChild({}, [&] {
      dic.LoadDicFile(dir.Path(name));
      return std::to_string(dic.Entries.Count());
    });
    EXPECT_EQ(r.output, std::to_string(words)) << name;
    return r.maxRssKiB;
  };
  const long base = peak("tiny.txt", 1);
  const long repeats = peak("repeats.txt", 26) - base;
  const long many = peak("distinct.txt", 400'000) - base;
  std::printf("peak memory over a load of one word: %ld KiB for 100 MB of 26 distinct words, %ld KiB for 400,000\n",
              repeats, many);
  if (kSanitized) return;  // the sanitizer's own memory hides the figures
  EXPECT_LT(repeats, 4 * 1024);
  EXPECT_LT(repeats, many);
}

// ---- Dic.ini ----------------------------------------------------------------

class Settings : public Faults {
 protected:
  std::string Ini() const { return dir.Path("Dic.ini"); }
  // A settings file that is more than a thousand bytes long.
  std::string OldSettings() const {
    return "; kept byte for byte\r\n[Files]\r\nLarge Dictionary=" + dir.Path("gone.dic") + "\r\n" +
           std::string(1200, ';') + "\r\n";
  }
};

TEST_F(Settings, AWriteThatFailsGivesTheMessageAndLeavesTheOldFile) {
  WriteFile(dir.Path("chosen.dic"), "ant");
  const std::string old = OldSettings();

  // Past a file-size limit: the new file cannot be written out.
  WriteFile(Ini(), old);
  ui.ChooseNext(dir.Path("chosen.dic"));
  ChildResult r = RunInChild({.fileSize = 1000}, [&] {
    dic.LoadLargeDic();
    return std::string(dic.Loaded ? "loaded" : "not loaded");
  });
  SkipIfLimitsFailed(r);
  EXPECT_EQ(r.output, "exception: Unable to write to " + Ini());
  EXPECT_EQ(ReadFile(Ini()), old);
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("Dic.ini", "chosen.dic"));

  // In a folder that cannot be written, with the file itself writable.
  TempDir other;
  const std::string folder = ReadOnlyFolder(other);
  const std::string ini = folder + "/Dic.ini";
  WriteFile(ini, old);
  std::filesystem::permissions(ini, std::filesystem::perms::all);
  Protect(folder);
  TDic inFolder(false, folder);
  ui.ChooseNext(dir.Path("chosen.dic"));
  r = RunInChild({.unprivileged = true}, [&] {
    inFolder.LoadLargeDic();
    return std::string(inFolder.Loaded ? "loaded" : "not loaded");
  });
  SkipIfLimitsFailed(r);
  EXPECT_EQ(r.output, "exception: Unable to write to " + ini);
  EXPECT_EQ(ReadFile(ini), old);
  EXPECT_THAT(FilesIn(folder), ElementsAre("Dic.ini"));
  std::filesystem::permissions(folder, std::filesystem::perms::all);
}

TEST_F(Settings, GarbageGivesTheDefaults) {
  for (const char* name : {"Small.Dic", "General.Dic", "Full.Dic"}) WriteFile(dir.Path(name), "ant");
  std::string everyByte;
  for (int i = 0; i < 4096; ++i) everyByte += static_cast<char>(i % 256);
  std::mt19937 rng(11);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string tenMillion(10'000'000, 'x');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"every byte", everyByte},
      {"random bytes", noise},
      {"zeros", std::string(1 << 20, '\0')},
      {"line breaks only", std::string(1 << 20, '\n')},
      {"one long line, no break", "[Files] Large Dictionary=" + tenMillion},
      {"a setting with no section", "Large Dictionary=" + tenMillion},
      {"a long key without a value", "[Files]\r\nLarge Dictionary" + tenMillion},
      {"a long section name", "[" + tenMillion + "\r\nLarge Dictionary=x"},
      {"a section that never closes", "[Files\x01\r\nLarge Dictionary=nowhere.dic"},
  };
  for (const Case& c : cases) {
    WriteFile(Ini(), c.bytes);
    TDic fresh(false, dir.Path(""));
    EXPECT_EQ(fresh.SmallDicFile, dir.Path("Small.Dic")) << c.what;
    EXPECT_EQ(fresh.MediumDicFile, dir.Path("General.Dic")) << c.what;
    EXPECT_EQ(fresh.LargeDicFile, dir.Path("Full.Dic")) << c.what;
    fresh.LoadLargeDic();
    EXPECT_EQ(fresh.DicFileName, dir.Path("Full.Dic")) << c.what;
    EXPECT_THAT(ui.dialogs, IsEmpty()) << c.what;
    EXPECT_EQ(ReadFile(Ini()), c.bytes) << c.what;  // reading never writes
  }

  // A file of more than 1 MiB is treated as absent, and never rewritten: a
  // write fails with the message and leaves it as it was.
  const std::string big = "[Files]\nLarge Dictionary=" + dir.Path("chosen.dic") + "\n" + tenMillion + "\n";
  WriteFile(Ini(), big);
  std::filesystem::remove(dir.Path("Full.Dic"));
  WriteFile(dir.Path("chosen.dic"), "ant");
  TDic fresh(false, dir.Path(""));
  EXPECT_THAT(fresh.LargeDicFile, IsEmpty());
  ui.ChooseNext(dir.Path("chosen.dic"));
  EXPECT_THROW(fresh.LoadLargeDic(), EIniFileError);
  EXPECT_EQ(ReadFile(Ini()), big);
}

}  // namespace
