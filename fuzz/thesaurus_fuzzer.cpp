// Thesaurus files of any bytes: the input is cut at its first "\xFF\xFE\xFD"
// into words.dat and meanings.dat. Every word named in words.dat (up to its
// zero bytes), and a few words besides, is asked.
//
// Properties: the reader only ever throws EThesaurusError, and its message
// names one of the two files; a word is linked to every one of its synonyms,
// and they to it, and never to itself; a word with synonyms is known.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "lexicon/Thesaurus.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir scratch(ScratchParent());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find("\xFF\xFE\xFD");
  WriteFile(scratch.Path("words.dat"), bytes.substr(0, cut));
  WriteFile(scratch.Path("meanings.dat"), cut == std::string::npos ? std::string() : bytes.substr(cut + 3));
  std::vector<std::string> words = {"", "a", "run", "give up"};
  for (std::size_t at = 0; at < cut && at < bytes.size() && words.size() < 24;) {
    const std::size_t zero = bytes.find('\0', at);
    if (zero == std::string::npos) break;
    words.push_back(bytes.substr(at, zero - at));
    at = bytes.find("\xFF\xFF", zero);
    if (at == std::string::npos) break;
    at += 2;
  }
  TThesaurus thesaurus(scratch.Path(""));
  try {
    for (const std::string& word : words) {
      const std::vector<std::string> synonyms = thesaurus.Synonyms(word);
      FUZZ_CHECK(synonyms.empty() || thesaurus.Knows(word));
      FUZZ_CHECK(!thesaurus.Linked(word, word));
      for (std::size_t i = 0; i < synonyms.size() && i < 16; ++i)
        FUZZ_CHECK(thesaurus.Linked(word, synonyms[i]) && thesaurus.Linked(synonyms[i], word));
    }
  } catch (const EThesaurusError& e) {
    const std::string message = e.what();
    FUZZ_CHECK(message.rfind("Thesaurus file " + scratch.Path("words.dat"), 0) == 0 ||
               message.rfind("Thesaurus file " + scratch.Path("meanings.dat"), 0) == 0);
  }
  return 0;
}
