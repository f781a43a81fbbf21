// Loading dictionary files, plain and coded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/Expect.h"
#include "support/FakeUserInterface.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Paths.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class Load : public DicTest {};

TEST_F(Load, PlainFileGivesSortedLowerCaseWordsWithoutRepeats) {
  EXPECT_THAT(LoadBytes("Zebra dog\r\nCAT, cat; dog's\n\nant"), ElementsAre("ant", "cat", "dog", "s", "zebra"));
  EXPECT_THAT(Items(dic.Entries), ElementsAre("\200ant", "\200cat", "\200dog", "\200s", "\200zebra"));
  EXPECT_TRUE(dic.Loaded);
  EXPECT_FALSE(dic.Modified);
  EXPECT_EQ(dic.DicFileName, dir.Path("words.dic"));
  EXPECT_EQ(dic.MaxWordLen, 5);
  EXPECT_TRUE(dic.IsWord("zebra"));
  EXPECT_THAT(ui.busyCalls, ElementsAre(true, false));
}

TEST_F(Load, CodedFileGoesInLineForLine) {
  const std::string coded = CodedFile({"cat", "catch", "cater", "dog"});
  EXPECT_THAT(LoadBytes(coded), ElementsAre("cat", "catch", "cater", "dog"));
  EXPECT_THAT(Items(dic.Entries), ElementsAre("\200cat", "\203ch", "\203er", "\200dog"));
  EXPECT_TRUE(dic.IsWord("cater"));
}

TEST_F(Load, MissingFileShowsTheMessageAndKeepsTheDictionary) {
  LoadBytes("ant bee");
  const std::string missing = dir.Path("missing.dic");
  dic.LoadDicFile(missing);
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file " + missing + " not found"));
  EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("ant", "bee"));
  EXPECT_EQ(dic.DicFileName, dir.Path("words.dic"));
  EXPECT_TRUE(dic.IsWord("bee"));
  EXPECT_THAT(ui.busyCalls, ElementsAre(true, false));  // the failed load left the cursor alone
}

TEST_F(Load, PlainLineRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {
      {"don't", {"don", "t"}},
      {"a\nb c", {"a", "b", "c"}},
      {"x2y-z caf\xE9s", {"cafes", "x", "y", "z"}},  // digits and hyphens separate; accents fold
      {"ab\r\ncd\nef", {"ab", "cd", "ef"}},
      {"ab\rcd", {"abcd"}},                             // a lone CR is dropped and the line goes on
      {std::string("ab\0cd", 5), {"ab", "cd"}},         // NUL is just another separator in a plain file
      {"one\x1Atwo\r\nthree", {"one", "three"}},        // Ctrl-Z inside a line ends the line
      {"one\r\n\x1Atwo\nthree", {"one"}},               // at the start of a line it ends the file
      {"\xEF\xBB\xBFhello world", {"hello", "world"}},  // a byte-order mark
      {"\xE9t\xE9 long", {"ete", "long"}},              // an accented first letter
      {"\201abc", {"abc"}},                             // a header byte whose prefix count is not 0
      {"\200Abc", {"abc"}},                             // a header byte before a capital
      {"\r\n\200abc", {"abc"}},                         // an empty first line
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_THAT(LoadBytes(c.bytes), ElementsAreArray(c.words)) << c.bytes;
  EXPECT_TRUE(dic.Loaded);
  EXPECT_EQ(dic.MaxWordLen, 0);
}

// A plain file is text, decoded as a passage is; its accented letters and
// ligatures fold to a to z, so a word with marks is one word.
TEST_F(Load, PlainFilesAreTextAndTheirLettersFold) {
  const auto utf16 = [](std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {
      {"a UTF-8 list",
       "appliqu\xC3\xA9\nbodhr\xC3\xA1n's\nboutonni\xC3\xA8re\na\xC3\xAFoli\nCAF\xC3\x89\n",
       {"aioli", "applique", "bodhran", "boutonniere", "cafe", "s"}},
      {"a Windows-1252 list",
       "appliqu\xE9\r\nna\xEFve\r\n\xC9t\xE9 \212a\236o \335a\xFF",
       {"applique", "ete", "naive", "sazo", "yay"}},
      {"ligatures in UTF-8",
       "\xC3\x86sop \xC5\x93uvre stra\xC3\237e \xC3\xBEorn \xC3\x9E\xC3\xB8r",
       {"aesop", "oeuvre", "strasse", "thor", "thorn"}},
      {"ligatures in Windows-1252", "\xC6sop \x9Cuvre stra\337e \xFEorn", {"aesop", "oeuvre", "strasse", "thorn"}},
      {"letters outside Windows-1252",
       "Ky\xC5\x8Dto \xC5\x81\xC3\263d\xC5\xBA \xC5\x9Etefan ha\xC4\xA7\xC4\xA7",
       {"hahh", "kyoto", "lodz", "stefan"}},
      {"letters of other scripts separate", "x\xCE\xB1\xCE\xB2y", {"x", "y"}},
      {"mixed: UTF-8 with a Windows-1252 byte", "caf\xC3\xA9 na\xEFve", {"cafe", "naive"}},
      {"a soft hyphen inside a word", "co\xC2\xADop", {"coop"}},
      {"UTF-16, little-endian", utf16(u"Caf\u00E9\r\nna\u00EFve\r\n", false), {"cafe", "naive"}},
      {"UTF-16, big-endian", utf16(u"Caf\u00E9\r\nna\u00EFve\r\n", true), {"cafe", "naive"}},
  };
  for (const Case& c : cases) EXPECT_THAT(LoadBytes(c.bytes), ElementsAreArray(c.words)) << c.name;
}

TEST_F(Load, RepeatsAreDroppedAtEveryLength) {
  const std::string w16 = "internationalist", w17 = w16 + "s", w30(30, 'q');
  EXPECT_THAT(LoadBytes(w17 + " " + w16 + "\n" + w30 + " " + w17 + " " + w30 + " " + w16), ElementsAre(w16, w17, w30));
  EXPECT_THAT(Items(dic.Entries), ElementsAre("\x80" + w16, "\217ts", "\x80" + w30));
}

TEST_F(Load, CodedLineEnds) {
  const std::string lf = "\200cat\n\203ch\n\203er\n\200dog";  // no final break
  const std::vector<std::string> words = {"cat", "catch", "cater", "dog"};
  EXPECT_THAT(LoadBytes(lf), ElementsAreArray(words));
  EXPECT_THAT(LoadBytes(CodedFile(words)), ElementsAreArray(words));
  EXPECT_THAT(LoadBytes("\200cat\r\n\r\n\203ch\r\r\200dog\r\n"), ElementsAre("cat", "catch", "dog"));
  // Marks and repeats load as they stand.
  EXPECT_THAT(LoadBytes("\220cafe\n\xE4\n\200dont"), ElementsAre("cafe", "cafe", "dont"));
  EXPECT_EQ(dic.Mark10Count, 1);
  EXPECT_EQ(dic.Mark40Count + dic.Mark20Count, 2);
  EXPECT_TRUE(dic.IsWord("cafe"));
}

TEST_F(Load, DamagedCodedFileIsRefusedAndNothingIsLost) {
  LoadBytes("ant bee");
  const auto before = dic.LetterIndex;
  struct Case {
    std::string bytes;
    int line;
  } cases[] = {
      {"\200ab\r\nxyz", 2},   // header bit 7 clear
      {"\200ab\n\203c", 2},   // prefix count above the previous word's length
      {"\200ab\n\2001x", 2},  // a word that does not begin with a letter
      {"\200ab\n\200Ab", 2},
      {"\200ab\n\x80", 2},         // an empty word
      {"\200b\n\200a", 2},         // out of order
      {"\200ab\n\202c\n\x81", 3},  // a below abc
      {"\200ab\n\n\r\n\200a", 4},  // empty lines are counted
      {"\200ab\r\r\200a", 3},
      // Every byte after the header is one of a to z: no NUL, which would
      // otherwise end the text and lose what follows, and no other byte.
      {std::string("\200cat\r\n\200dog\0\200emu\r\n", 17), 2},
      {std::string("\200cat\r\n\0\r\n\200dog\r\n", 13), 2},
      {std::string("\200cat\r\n\200dog\r\n\0", 13), 3},
      {"\200caf\xE9\n\200dog", 1},
      {"\200don't", 1},
      {"\200dog\n\202g\t", 2},
      {"\200dog\n\200eMu", 2},
      {"\200dog\n\200e\x1A", 2},
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path("bad.dic"), c.bytes);
    EXPECT_THROW_WITH_MESSAGE(
        dic.LoadDicFile(dir.Path("bad.dic")), EDicFileDamaged,
        "Dictionary file " + dir.Path("bad.dic") + " is damaged at line " + std::to_string(c.line));
    EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("ant", "bee"));
    EXPECT_EQ(dic.DicFileName, dir.Path("words.dic"));
    EXPECT_EQ(dic.LetterIndex, before);
    EXPECT_EQ(dic.MaxWordLen, 3);
    EXPECT_FALSE(ui.Busy());
  }
}

bool AllLetters(const std::string& w) {
  return !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

// What a load of bytes gives: "damaged at line N", or the words, which must
// be of the letters a to z, in order, and found by the lookups. A refused load
// leaves the dictionary loaded before it.
class DamageTest : public Load {
 protected:
  std::string Outcome(const std::string& bytes) {
    LoadBytes("zzz");
    WriteFile(dir.Path("v.dic"), bytes);
    try {
      dic.LoadDicFile(dir.Path("v.dic"));
    } catch (const EDicFileDamaged& e) {
      EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("zzz"));
      const std::string prefix = "Dictionary file " + dir.Path("v.dic") + " is damaged at line ";
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      return "damaged at line " + message.substr(prefix.size());
    }
    const std::vector<std::string> words = DecodedWords(dic.Entries);
    std::string outcome = "words:";
    for (const std::string& w : words) {
      EXPECT_TRUE(AllLetters(w)) << w;
      if (w.size() <= 255) {
        EXPECT_TRUE(dic.IsWord(w)) << w;
      }
      outcome += " " + w;
    }
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    return outcome;
  }
};

// Cut a coded file at every length and flip every bit of it, one at a time:
// each load is refused as damaged, or gives words of the letters a to z in
// order that the lookups find, never words like "calkingM" or "bade<TAB>".
TEST_F(DamageTest, EveryCutAndEveryBitFlipIsRefusedOrLoadsLetterWordsInOrder) {
  const std::string good =
      CodedFile({"an", "and", "ant", "bee", "been", "cab", "internationalist", "internationalists"});
  std::vector<std::string> variants;
  for (std::size_t n = 0; n <= good.size(); ++n) variants.push_back(good.substr(0, n));
  for (std::size_t i = 0; i < good.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
      variants.push_back(bad);
    }
  int refused = 0, loaded = 0;
  for (const std::string& bytes : variants) {
    const std::string outcome = Outcome(bytes);
    ++(outcome.rfind("damaged", 0) == 0 ? refused : loaded);
  }
  EXPECT_GT(refused, 200);
  EXPECT_GT(loaded, 20);
}

// A coded file cut into pieces as small as a byte, each checked on a thread
// before the word above it is known, loads as the file read line by line
// does: the same entries, or a refusal at the same line, and the letter
// index and counts that the entries give. Every line of a file of long and
// short shared parts, some marked, is damaged in turn in three ways (swapped
// with the line above, its count of shared bytes raised by one, its first
// letter brought down to a), with each kind of line break.
TEST_F(DamageTest, ACodedFileInPiecesLoadsAsItsLinesOneByOne) {
  const std::vector<std::string> words = {"a",
                                          "a",
                                          "aa",
                                          "aardvark",
                                          "ab",
                                          "abc",
                                          "abcdefghijklmnopq",
                                          "abcdefghijklmnopqrs",
                                          "abcdefghijklmnopqrt",
                                          "abcdefghijklmnopz",
                                          "b",
                                          "internationalisation",
                                          "internationalist",
                                          "internationalists",
                                          "internationally",
                                          "internet",
                                          "into",
                                          "zebra",
                                          "zebras",
                                          "zz"};
  std::vector<std::string> files;
  for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
    std::vector<std::string> lines;
    std::string above;
    for (std::size_t i = 0; i < words.size(); ++i) {
      lines.push_back(EncodeEntry(above, words[i], i % 3 == 1, i % 4 == 2, i % 5 == 3));
      above = words[i];
    }
    const auto join = [&](const std::vector<std::string>& ls) {
      std::string file;
      for (const std::string& l : ls) file += l + lineBreak;
      return file;
    };
    files.push_back(join(lines));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> swapped = lines, raised = lines, lowered = lines;
      std::swap(swapped[i - 1], swapped[i]);
      raised[i][0] = static_cast<char>(raised[i][0] + 1);
      if (lowered[i].size() > 1) lowered[i][1] = 'a';
      // A file that does not begin with a word of its own is no coded file.
      for (const auto* variant : {&swapped, &raised, &lowered})
        if ((*variant)[0] == lines[0]) files.push_back(join(*variant));
    }
  }
  files.push_back(files[0] + "\n\n\r\n" + "\201b");  // empty lines, then a last line without a break
  int refused = 0;
  for (const std::size_t pieceBytes : {1, 2, 3, 7, 16}) {
    const TCodedLoadPiecesForTesting pieces(pieceBytes);
    for (const std::string& bytes : files) {
      const int64_t line = FirstDamagedCodedLine(bytes);
      const std::string outcome = Outcome(bytes);
      if (line > 0) {
        ++refused;
        EXPECT_EQ(outcome, "damaged at line " + std::to_string(line))
            << pieceBytes << " " << testing::PrintToString(bytes);
      } else {
        std::vector<std::string> entries;
        TStringList lines;
        lines.SetText(bytes);
        for (const std::string& entry : Items(lines))
          if (!entry.empty()) entries.push_back(entry);
        EXPECT_THAT(Items(dic.Entries), ElementsAreArray(entries))
            << pieceBytes << " " << testing::PrintToString(bytes);
        const std::string loaded = IndexText(dic);
        dic.BuildLetterIndex();
        EXPECT_EQ(loaded, IndexText(dic)) << pieceBytes << " " << testing::PrintToString(bytes);
      }
    }
  }
  EXPECT_GT(refused, 100);
}

// A file whose first byte is 128 or more but which does not begin with a
// coded first entry is plain text only when its first line, decoded as a
// plain file is, is text: no control byte but TAB. Anything else is a
// damaged coded file, refused at line 1.
TEST_F(DamageTest, AHighFirstByteWithoutAFirstEntryIsTextOrDamage) {
  struct Case {
    std::string bytes;
    std::string outcome;
  } cases[] = {
      {"\301abc def\r\nghi", "words: aabc def ghi"},  // a Windows-1252 \xC1 is a letter that folds to a
      {"\xC1\tabc\r\n\x01zz", "words: a abc zz"},     // control bytes after the first line separate words
      {"\xEF\xBB\277hello world", "words: hello world"},
      {"\xE9t\xE9 long", "words: ete long"},
      {"\x8F", "words:"},
      {"\xC1\005abc", "damaged at line 1"},
      {"\301abc\032def", "damaged at line 1"},
      {"\301abc\x7F\r\n", "damaged at line 1"},
      {std::string("\xFF\376a\0b\0\n\0", 8), "words: ab"},  // UTF-16 with its byte-order mark is text
      {"\201\x8F\r\n\200ab", "words: ab"},
      {std::string("\x81\0\r\n\200ab", 7), "damaged at line 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.bytes), c.outcome) << c.bytes;

  // "\xC1" and random bytes: refused unless the first line happens to be text.
  std::mt19937 rng(12);
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    std::string bytes = "\xC1";
    for (int i = 0; i < 64; ++i) bytes += static_cast<char>(rng());
    const std::string firstLine = bytes.substr(0, bytes.find_first_of("\r\n"));
    const bool text = std::all_of(firstLine.begin(), firstLine.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u >= 32 && u != 127) || u == '\t';
    });
    const std::string outcome = Outcome(bytes);
    EXPECT_EQ(outcome.rfind(text ? "words:" : "damaged at line 1", 0), 0u) << outcome;
    refused += text ? 0 : 1;
  }
  EXPECT_GT(refused, 150);
}

// With no name the dialog of the hidden form asks for one.
class LoadByDialog : public Load {
 protected:
  void SetUp() override {
    if (!DicForm) EnsureDicForm();
    DicForm->OpenDialog1 = TDicForm().OpenDialog1;  // as first made
  }
};

TEST_F(LoadByDialog, ACancelledDialogLoadsTheNameItHolds) {
  dic.LoadDicFile("");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].title, "Select a dictionary");
  EXPECT_EQ(ui.dialogs[0].filter, "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*");
  EXPECT_EQ(ui.dialogs[0].defaultExt, "dic");
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file  not found"));
  EXPECT_FALSE(dic.Loaded);

  WriteFile(dir.Path("chosen.dic"), "ant");
  ui.ChooseNext(dir.Path("chosen.dic"));
  dic.LoadDicFile("");
  EXPECT_EQ(dic.DicFileName, dir.Path("chosen.dic"));
  // Cancelled again: the last name confirmed is loaded.
  WriteFile(dir.Path("chosen.dic"), "bee");
  dic.LoadDicFile("");
  EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("bee"));
}

TEST_F(Load, AChangedDictionaryIsOfferedForSavingFirst) {
  LoadBytes("ant");
  WriteFile(dir.Path("next.dic"), "bee");
  dic.Modified = true;
  ui.AnswerNext(TModalResult::Cancel);
  dic.LoadDicFile(dir.Path("next.dic"));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, "Save " + dir.Path("words.dic") + "?");
  EXPECT_EQ(ui.questions[0].buttons, TConfirmButtons::YesNoCancel);
  EXPECT_EQ(ui.questions[0].kind, TQuestionKind::SaveChanges);
  EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("ant"));
  EXPECT_TRUE(dic.Modified);

  ui.AnswerNext(TModalResult::No);
  dic.LoadDicFile(dir.Path("next.dic"));
  EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("bee"));
  EXPECT_EQ(ReadFile(dir.Path("words.dic")), "ant");  // not saved
  EXPECT_FALSE(dic.Modified);
}

// The large dictionary is found through Dic.ini, or asked for.
class LargeDic : public Load {
 protected:
  void SetUp() override {
    if (!DicForm) EnsureDicForm();
    DicForm->OpenDialog1 = TDicForm().OpenDialog1;
  }
  std::string Ini() const { return dir.Path("Dic.ini"); }
};

TEST_F(LargeDic, LoadsTheConfiguredFile) {
  WriteFile(dir.Path("big.dic"), "ant");
  WriteFile(Ini(), "[Files]\r\nLarge Dictionary=" + dir.Path("big.dic") + "\r\n");
  dic.LoadLargeDic();
  EXPECT_TRUE(dic.Loaded);
  EXPECT_EQ(dic.LargeDicFile, dir.Path("big.dic"));
  EXPECT_THAT(ui.dialogs, IsEmpty());
}

TEST_F(LargeDic, LoadsFullDicByDefault) {
  WriteFile(dir.Path("Full.Dic"), "ant");
  dic.LoadLargeDic();
  EXPECT_EQ(dic.DicFileName, dir.Path("Full.Dic"));
  EXPECT_FALSE(FileExists(Ini()));
}

TEST_F(LargeDic, ACancelledChoiceWritesNothing) {
  dic.LoadLargeDic();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].title, "Select Large dictionary");
  EXPECT_EQ(ui.dialogs[0].initialDir, dic.DicDir);
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file " + dir.Path("Full.Dic") + " not found"));
  EXPECT_FALSE(dic.Loaded);
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_EQ(DicForm->OpenDialog1.Title, "Select Large dictionary");  // stays so
}

TEST_F(LargeDic, SettingsKeptElsewhereAreWrittenThereInAFolderMadeForThem) {
  TempDir config;
  const std::string folder = config.Path("tarnwise/");
  TDic elsewhere(false, dir.Path(""), folder);
  EXPECT_EQ(elsewhere.SettingsFileName(), folder + "Dic.ini");
  WriteFile(dir.Path("chosen.dic"), "ant");
  ui.ChooseNext(dir.Path("chosen.dic"));
  elsewhere.LoadLargeDic();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].initialDir, dir.Path(""));
  EXPECT_TRUE(elsewhere.Loaded);
  EXPECT_EQ(ReadFile(folder + "Dic.ini"), "[Files]\nLarge Dictionary=" + dir.Path("chosen.dic") + "\n");
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_EQ(TDic(false, dir.Path(""), folder).LargeDicFile, dir.Path("chosen.dic"));

  // Without settings, the defaults name the files beside the program.
  WriteFile(dir.Path("Full.Dic"), "ant");
  TempDir empty;
  EXPECT_EQ(TDic(false, dir.Path(""), empty.Path("none")).LargeDicFile, dir.Path("Full.Dic"));
}

TEST_F(LargeDic, AChosenFileIsWrittenBackBeforeTheLoad) {
  const std::string before = "; keep me\r\n[files]\r\nLarge Dictionary=" + dir.Path("gone.dic") + "\r\nx=y\r\n";
  WriteFile(Ini(), before);
  ui.ChooseNext(dir.Path("also-missing.dic"));
  dic.LoadLargeDic();
  EXPECT_EQ(ReadFile(Ini()),
            "; keep me\r\n[files]\r\nLarge Dictionary=" + dir.Path("also-missing.dic") + "\r\nx=y\r\n");
  EXPECT_EQ(dic.LargeDicFile, dir.Path("also-missing.dic"));
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file " + dir.Path("also-missing.dic") + " not found"));

  WriteFile(dir.Path("here.dic"), "ant");
  ui.ChooseNext(dir.Path("here.dic"));
  dic.LoadLargeDic();
  EXPECT_TRUE(dic.Loaded);
  EXPECT_EQ(TDic(false, dir.Path("")).LargeDicFile, dir.Path("here.dic"));
}

TEST_F(LargeDic, AnUnwritableSettingsFileStopsTheLoad) {
  std::filesystem::create_directory(Ini());  // a folder cannot be written as a file
  WriteFile(dir.Path("here.dic"), "ant");
  ui.ChooseNext(dir.Path("here.dic"));
  EXPECT_THROW_WITH_MESSAGE(dic.LoadLargeDic(), EIniFileError, "Unable to write to " + Ini());
  EXPECT_FALSE(dic.Loaded);
}

TEST_F(LargeDic, ARefusedFileKeepsTheNameChosen) {
  WriteFile(dir.Path("bad.dic"), "\200b\r\n\200a\r\n");
  ui.ChooseNext(dir.Path("bad.dic"));
  EXPECT_THROW(dic.LoadLargeDic(), EDicFileDamaged);
  EXPECT_EQ(dic.LargeDicFile, dir.Path("bad.dic"));
  EXPECT_FALSE(dic.Loaded);
}

}  // namespace
