#include "support/CodedFile.h"

#include "UDict/UDict.h"

std::string MarkedCodedFile(const std::vector<TCodedWord>& words) {
  std::string file, previous;
  for (const TCodedWord& w : words) {
    file += EncodeEntry(previous, w.word, w.mark40, w.mark20, w.mark10) + "\r\n";
    previous = w.word;
  }
  return file;
}

std::string CodedFile(const std::vector<std::string>& words) {
  std::vector<TCodedWord> plain;
  for (const std::string& w : words) plain.push_back({w});
  return MarkedCodedFile(plain);
}
