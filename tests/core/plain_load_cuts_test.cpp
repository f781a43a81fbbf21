// A large plain list is read in rounds cut at line breaks into a piece a
// thread. Small rounds put every byte of a small file at a cut somewhere, so
// each file below is loaded with rounds of every size up to past its length,
// on a few threads, and must give exactly what the one pass gives: the same
// entries, or the same refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/StringList.h"

namespace {

class PlainLoadCuts : public DicTest {
 protected:
  // The entries, or the refusal's kind and message.
  std::string Outcome(const std::string& path) {
    TDic fresh(false, dir.Path(""));
    try {
      fresh.LoadDicFile(path);
    } catch (const EDicFileDamaged& e) {
      return std::string("damaged: ") + e.what();
    } catch (const EDicFileTooLarge& e) {
      return std::string("too large: ") + e.what();
    } catch (const EInOutError& e) {
      return std::string("I/O: ") + e.what();
    }
    std::string out;
    for (const std::string& item : Items(fresh.Entries)) out += item + "|";
    return out;
  }

  void ExpectCutsChangeNothing(const std::string& what, const std::string& bytes) {
    const std::string path = dir.Path("words.txt");
    WriteFile(path, bytes);
    std::string onePass;
    {
      const TPlainLoadSplitForTesting split(0, 1);
      onePass = Outcome(path);
    }
    for (const unsigned threads : {2u, 3u, 5u})
      for (std::size_t round = 1; round <= bytes.size() + 2; ++round) {
        const TPlainLoadSplitForTesting split(round, threads);
        ASSERT_EQ(Outcome(path), onePass) << what << ": rounds of " << round << " bytes on " << threads << " threads";
      }
  }
};

TEST_F(PlainLoadCuts, PiecesGiveTheOnePassEntriesWhereverTheCutsFall) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lines of words, repeats and capitals", "Ant bee\ncat Dog ant\nBEE eel\n\nfox goat-herd ant\nzebra\n"},
      {"CR LF and a lone CR inside a word", "ant\r\nbee\r\n\r\nca\rt\r\ndog\r\n"},
      {"no line break at the end", "ant\nbee\nlast"},
      {"Ctrl-Z at a line's start in a later line", "ant\nbee\ncat\n\032dog\nfrog\n"},
      {"Ctrl-Z inside a line ends only that line", "ant b\032ee cat\ndog\x1A\neel\n\x1A"},
      {"short first lines", "\na\nb\ncd\nefg\n"},
      {"one letter", "a"},
      {"a line longer than the rounds", "ant\n" + std::string(60, 'q') + " x " + std::string(40, 'r') + "\nzoo\n"},
      {"accents and ligatures", "caf\xC3\xA9 na\xC3\xAFve\n\xC3\x86sop stra\xC3\237e\nplain\n\xC5\x93uvre\n"},
      {"characters cut by a line break, stray bytes",
       "ab\xE2\x82\ncd\xC3\nef\xF0\x9F\x98\xC3\xA9g\n\x80x\xD7y\nz\xC3\xA9\n"},
      {"a character cut by the file's end", "ant\nzo\xC3"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\277ant\nbee\n"},
      {"UTF-16 after its byte-order mark", std::string("\xFF\376a\0n\0t\0\n\0b\0\xE9\0\n\0", 16)},
      {"a first line that is text, after a byte of 128 or more", "\xC3\xA9t\xC3\xA9\nant\nbee\n"},
      {"a first line that is no text", "\xC3\xA9t\x01\nant\nbee\n"},
      {"NUL bytes separate words", std::string("ant\0bee\ncat\0\0dog\n", 18)},
  };
  for (const auto& c : cases) ExpectCutsChangeNothing(c.what, c.bytes);
}

TEST_F(PlainLoadCuts, TheEntryLimitHoldsAcrossPieces) {
  const TStringListLimitForTesting limit(30);
  std::string thirty, more;
  for (int i = 0; i < 30; ++i)
    thirty += std::string{'a', static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)} + "\n";
  more = thirty + "zz\n";
  ExpectCutsChangeNothing("as many words as the list holds, twice", thirty + thirty);
  ExpectCutsChangeNothing("one more", more);
  ExpectCutsChangeNothing("one more, after the end mark", thirty + "\x1A\nzz\n");
}

}  // namespace
