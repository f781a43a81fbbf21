#include "support/WordModel.h"

std::set<std::string> ModelWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text + "\n") {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c >= 'a' && c <= 'z') {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}
