// A dictionary file of any bytes, loaded through LoadDicFile: the format test,
// the plain path, the coded path and its check. No user interface is
// installed, so nothing waits for an answer.
//
// Properties: a file is refused as damaged only when it is coded (at the
// first line that a check of one line at a time refuses) or begins with a
// byte of 128 or more and a first line that is no text (at line 1); a refused
// file leaves the dictionary loaded before it
// exactly as it was; a loaded one gives words of the letters a to z in order,
// entries that the letter index, the walk and the lookups take, and that save
// and load back unchanged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "support/CodedFile.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Text.h"

namespace {

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int64_t i = 0; i < list.Count(); ++i) items.emplace_back(list[i]);
  return items;
}

bool AllLetters(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

void CheckIndex(const TDic& dic) {
  const int64_t count = dic.Entries.Count();
  FUZZ_CHECK(dic.EntryCount == count);
  if (count == 0) {
    FUZZ_CHECK(dic.LetterIndex[0] == -1 && dic.MaxWordLen == 0);
    return;
  }
  for (std::size_t s = 0; s < dic.LetterIndex.size(); ++s) {
    const int32_t at = dic.LetterIndex[s];
    FUZZ_CHECK(at >= 0 && at <= count);
    if (s > 0) FUZZ_CHECK(at >= dic.LetterIndex[s - 1]);
    // Every walk starts where decoding needs no word before.
    if (at < count) FUZZ_CHECK((static_cast<unsigned char>(dic.Entries[at][0]) & 0x0F) == 0);
  }
  FUZZ_CHECK(dic.LetterIndex[26] == count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir dir(ScratchParent());
  static const std::string basePath = [] {
    WriteFile(dir.Path("base.dic"), "ant bee cat");
    return dir.Path("base.dic");
  }();
  const std::string path = dir.Path("input.dic");
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  TDic dic(false, dir.Path(""));
  dic.LoadDicFile(basePath);
  FUZZ_CHECK(dic.Loaded && dic.Entries.Count() == 3);
  const std::vector<std::string> before = Items(dic.Entries);
  const auto indexBefore = dic.LetterIndex;

  // A coded file's lines, split at CR, LF and CR LF, NUL bytes kept.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool codedForm = size >= 2 && (data[0] & 0x80) && (data[0] & 0x0F) == 0 && data[1] >= 'a' && data[1] <= 'z';
  std::vector<std::string> lines;
  TLineSplitter splitter(false);
  const auto take = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(bytes, take);
  splitter.Finish(take);
  // A file that begins with a byte of 128 or more but is no coded file is
  // read as plain text only when its first line, decoded as a plain file is
  // (UTF-16 after its byte-order mark), holds no control byte but TAB.
  const std::string text = TextFileToAnsi(bytes);
  const std::string_view firstLine = std::string_view(text).substr(0, text.find_first_of("\r\n"));
  const bool textFirst = std::all_of(firstLine.begin(), firstLine.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 32 && u != 127) || u == '\t';
  });
  const bool highFirst = size >= 1 && (data[0] & 0x80) && !codedForm;

  try {
    dic.LoadDicFile(path);
  } catch (const EDicFileDamaged& e) {
    const std::string prefix = "Dictionary file " + path + " is damaged at line ";
    const std::string message = e.what();
    FUZZ_CHECK(message.rfind(prefix, 0) == 0);
    const long long line = std::atoll(message.c_str() + prefix.size());
    if (codedForm) {
      // The first line that a check a line at a time refuses, wherever the
      // load's pieces were cut.
      FUZZ_CHECK(line == FirstDamagedCodedLine(bytes));
    } else {
      FUZZ_CHECK(highFirst && !textFirst && line == 1);
    }
    FUZZ_CHECK(Items(dic.Entries) == before);
    FUZZ_CHECK(dic.LetterIndex == indexBefore);
    FUZZ_CHECK(dic.DicFileName == basePath && dic.MaxWordLen == 3);
    FUZZ_CHECK(dic.IsWord("bee"));
    return 0;
  }
  FUZZ_CHECK(dic.Loaded && !dic.Modified && dic.DicFileName == path);
  FUZZ_CHECK(!highFirst || textFirst);
  CheckIndex(dic);
  {
    // The index and counts the load left are those the entries give.
    const auto index = dic.LetterIndex;
    const int32_t counts[] = {dic.EntryCount, dic.MaxWordLen, dic.Mark40Count, dic.Mark20Count, dic.Mark10Count};
    dic.BuildLetterIndex();
    const int32_t rebuilt[] = {dic.EntryCount, dic.MaxWordLen, dic.Mark40Count, dic.Mark20Count, dic.Mark10Count};
    FUZZ_CHECK(dic.LetterIndex == index && std::equal(counts, counts + 5, rebuilt));
  }
  if (!codedForm) {
    // This build cuts a plain file into rounds and pieces for threads: the
    // one pass gives the same entries.
    const TPlainLoadSplitForTesting onePass(0, 1);
    TDic single(false, dir.Path(""));
    single.LoadDicFile(path);
    FUZZ_CHECK(Items(single.Entries) == Items(dic.Entries));
  }
  if (codedForm) {
    FUZZ_CHECK(FirstDamagedCodedLine(bytes) == 0);
    std::vector<std::string> expected;
    for (const std::string& line : lines)
      if (!line.empty()) expected.push_back(line);
    FUZZ_CHECK(Items(dic.Entries) == expected);
  }

  // The entries decode to words in order, each beginning with a letter.
  std::vector<std::string> words;
  std::string word;
  bool m40 = false, m20 = false, m10 = false;
  for (int64_t i = 0; i < dic.Entries.Count(); ++i) {
    const std::string_view entry = dic.Entries[i];
    FUZZ_CHECK(!entry.empty() && (static_cast<unsigned char>(entry[0]) & 0x80));
    FUZZ_CHECK(std::size_t(static_cast<unsigned char>(entry[0]) & 0x0F) <= word.size());
    word = DecodeEntry(word, entry, m40, m20, m10);
    FUZZ_CHECK(AllLetters(word));
    FUZZ_CHECK(words.empty() || !(word < words.back()));
    FUZZ_CHECK(static_cast<int32_t>(word.size()) <= dic.MaxWordLen);
    words.push_back(word);
  }

  // The walk over the whole dictionary gives them all (up to 255 letters).
  std::vector<std::string> walked;
  dic.SetRange('a', 1, 'z', 255);
  while (dic.GetNextWord(word, m40, m20, m10)) walked.push_back(word);
  std::vector<std::string> expected;
  for (const std::string& w : words)
    if (w.size() <= 255) expected.push_back(w);
  FUZZ_CHECK(walked == expected);

  // Every word is found, by either route, with the marks of its entry.
  for (std::size_t i = 0; i < words.size() && i < 64; ++i) {
    const std::string& w = words[i];
    bool a40 = true, a20 = false, a10 = true, b40 = true, b20 = false, b10 = true;
    const bool fast = dic.FindWord(w, a40, a20, a10);
    const int32_t fastIndex = dic.CurIndex;
    const bool walk = dic.FindWordByWalk(w, b40, b20, b10);
    FUZZ_CHECK(fast == walk && fastIndex == dic.CurIndex);
    FUZZ_CHECK(a40 == b40 && a20 == b20 && a10 == b10);
    if (AllLetters(w) && w.size() <= 255) FUZZ_CHECK(fast);
  }

  // Saved coded, the file loads back the same entries; a plain dictionary
  // saved as text loads back the same too.
  const std::vector<std::string> entries = Items(dic.Entries);
  const std::string coded = dir.Path("copy.dic");
  std::remove(coded.c_str());
  dic.SaveDicFile(coded);
  TDic again(false, dir.Path(""));
  again.LoadDicFile(coded);
  FUZZ_CHECK(Items(again.Entries) == entries);
  if (std::all_of(words.begin(), words.end(), AllLetters) && dic.Mark40Count + dic.Mark20Count + dic.Mark10Count == 0) {
    const std::string text = dir.Path("copy.txt");
    std::remove(text.c_str());
    dic.SaveDicFile(text);
    TDic plain(false, dir.Path(""));
    plain.LoadDicFile(text);
    // Repeated words go: a plain load keeps each word once.
    std::vector<std::string> unique = words;
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::vector<std::string> reloaded;
    std::string w;
    bool m = false;
    for (int64_t i = 0; i < plain.Entries.Count(); ++i)
      reloaded.push_back(w = DecodeEntry(w, plain.Entries[i], m, m, m));
    FUZZ_CHECK(reloaded == unique);
  }
  return 0;
}
