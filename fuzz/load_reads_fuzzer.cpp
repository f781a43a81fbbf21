// A dictionary file, coded or plain, loaded through reads that fail on cue:
// at some byte with some error, interrupted once each, or cut short. The
// input's first bytes choose the faults and the form; the rest gives the
// words (a coded file is made of them) or is the plain file itself.
//
// Properties: the load either gives what the same file gives when every
// read goes well (its words, or the same refusal of a damaged file), or
// fails with the message for a failed read, "I/O error N" (the error's
// number) or, past the first piece of a coded file, "Stream read error"; a
// read that fails before the end of the file fails the load (unless Ctrl-Z
// ended a plain file before it); a load that fails leaves the dictionary
// loaded before it exactly as it was; the file is opened once and closed
// once.
#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "UDict/EntryFormat.h"
#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "support/CodedFile.h"
#include "support/FaultyReads.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"

namespace {

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int64_t i = 0; i < list.Count(); ++i) items.emplace_back(list[i]);
  return items;
}

// The outcome of a load: "words:" and the entries, or the refusal's message.
std::string Load(TDic& dic, const std::string& path, bool& readFailed) {
  readFailed = false;
  try {
    dic.LoadDicFile(path);
    std::string outcome = "words:";
    for (const std::string& entry : Items(dic.Entries)) outcome += entry + "\n";
    return outcome;
  } catch (const EInOutError& e) {
    readFailed = true;
    return e.what();
  } catch (const EStreamError& e) {
    readFailed = true;
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir dir(ScratchParent());
  static const std::string basePath = [] {
    WriteFile(dir.Path("base.dic"), "ant bee cat");
    return dir.Path("base.dic");
  }();
  TFuzzInput in(data, size);
  const uint8_t how = in.Byte();
  const bool coded = how & 1;
  static const int kErrors[] = {EIO, ENXIO, ESTALE, ENOMEM};
  TReadFaults faults;
  faults.Interrupt = how & 2;
  faults.Error = kErrors[(how >> 2) & 3];
  const bool failing = how & 16;
  const std::size_t failAt = in.Byte() | static_cast<std::size_t>(in.Byte()) << 8;
  if (failing) faults.FailAt = failAt;
  faults.MostPerRead = in.Byte();
  std::string bytes = in.Rest();
  if (coded) {
    // The runs of letters a to z of the rest, sorted, each once.
    std::set<std::string> words;
    std::string word;
    for (const char c : bytes + ' ') {
      if (c >= 'a' && c <= 'z') {
        word += c;
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
    bytes = CodedFile({words.begin(), words.end()});
  }
  const std::string path = dir.Path("input.dic");
  WriteFile(path, bytes);

  TDic reference(false, dir.Path(""));
  bool referenceReadFailed = false;
  const std::string expected = Load(reference, path, referenceReadFailed);
  FUZZ_CHECK(!referenceReadFailed);

  TDic dic(false, dir.Path(""));
  dic.LoadDicFile(basePath);
  const std::vector<std::string> before = Items(dic.Entries);
  const auto indexBefore = dic.LetterIndex;
  faults.Path = path;
  bool readFailed = false;
  std::string outcome;
  int opens = 0, closes = 0;
  {
    const TFaultyReads reads(faults);
    outcome = Load(dic, path, readFailed);
    opens = reads.Opens();
    closes = reads.Closes();
  }
  FUZZ_CHECK(opens == 1 && closes == 1);
  // The load takes the file for coded by its first two bytes (a header byte
  // with no prefix, then a letter), whatever made it.
  const bool readAsCoded = bytes.size() >= 2 && IsEntryHeader(static_cast<unsigned char>(bytes[0])) &&
                           EntryPrefix(static_cast<unsigned char>(bytes[0])) == 0 && IsLetter(bytes[1]);
  if (readFailed) {
    FUZZ_CHECK(failing && failAt <= bytes.size());
    FUZZ_CHECK(outcome == "I/O error " + std::to_string(faults.Error) ||
               (readAsCoded && outcome == "Stream read error"));
  } else {
    FUZZ_CHECK(outcome == expected);
    // Only a damaged file may be refused before a read reaches the failing
    // byte, and only a plain file with Ctrl-Z may end before its last byte:
    // every other load reads the whole file.
    const bool mayEndEarly = !readAsCoded && bytes.find('\x1A') != std::string::npos;
    if (failing && failAt < bytes.size() && !mayEndEarly) FUZZ_CHECK(outcome.rfind("words:", 0) != 0);
  }
  if (outcome.rfind("words:", 0) != 0) {
    FUZZ_CHECK(Items(dic.Entries) == before);
    FUZZ_CHECK(dic.LetterIndex == indexBefore);
    FUZZ_CHECK(dic.IsWord("bee"));
  }
  return 0;
}
