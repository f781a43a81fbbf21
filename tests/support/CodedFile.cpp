/*
 * Coded bytes are built by giving EncodeEntry each word with the one before it, and checked by
 * decoding them here without the module's decoder, so a test can compare two independent answers.
 */
#include "support/CodedFile.h"

#include "UDict/UDict.h"
#include "toolkit/Files.h"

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

int64_t FirstDamagedCodedLine(std::string_view bytes) {
  std::vector<std::string> lines;
  TLineSplitter splitter(false);
  const auto take = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(bytes, take);
  splitter.Finish(take);
  std::string above;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const auto header = static_cast<unsigned char>(line[0]);
    // The low four bits count the letters kept from the word above: after "abcd", header 0x83 and
    // suffix "x" give "abcx".
    const std::size_t prefix = header & 0x0F;
    const std::string suffix = line.substr(1);
    const bool letters = suffix.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    if (!(header & 0x80) || !letters || prefix > above.size() || (prefix == 0 && suffix.empty()))
      return static_cast<int64_t>(i + 1);
    const std::string word = above.substr(0, prefix) + suffix;
    // A repeat of the word above passes. Skipped empty lines leave above as it was.
    if (word < above) return static_cast<int64_t>(i + 1);
    above = word;
  }
  return 0;
}
