/*
 * Splits text into a set of lower-case words, walking it one UTF-8 character at a time. ModelWords
 * looks up each multi-byte character in the table that Plain builds once, and appends its spelling
 * to the current word; a character without a spelling ends the word. "Straße, Été" gives "ete" and
 * "strasse".
 */
#include "support/WordModel.h"

#include <map>

namespace {

// The accented Latin letters, in UTF-8, and what they are written as.
const std::map<std::string, std::string>& Plain() {
  static const std::map<std::string, std::string> plain = [] {
    std::map<std::string, std::string> m;
    const std::pair<const char*, const char*> groups[] = {
        {"àáâãäåÀÁÂÃÄÅ", "a"}, {"çÇ", "c"},       {"èéêëÈÉÊË", "e"}, {"ìíîïÌÍÎÏ", "i"}, {"ñÑ", "n"},
        {"òóôõöøÒÓÔÕÖØ", "o"}, {"ùúûüÙÚÛÜ", "u"}, {"ýÿÝŸ", "y"},     {"šŠ", "s"},       {"žŽ", "z"},
        {"ðÐ", "d"},           {"æÆ", "ae"},      {"œŒ", "oe"},      {"ß", "ss"},       {"þÞ", "th"},
    };
    for (const auto& [letters, as] : groups) {
      const std::string s = letters;
      for (std::size_t i = 0; i < s.size();) {
        // A character is its first byte plus the continuation bytes (10xxxxxx) after it: é is C3
        // A9, so n becomes 2.
        std::size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        m[s.substr(i, n)] = as;
        i += n;
      }
    }
    return m;
  }();
  return plain;
}

}  // namespace

std::set<std::string> ModelWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  // The added newline ends a word that runs up to the end of the text.
  const std::string all = text + "\n";
  for (std::size_t i = 0; i < all.size();) {
    char c = all[i];
    std::size_t n = 1;
    std::string letters;
    if ((static_cast<unsigned char>(c) & 0xC0) == 0xC0) {
      while (i + n < all.size() && (static_cast<unsigned char>(all[i + n]) & 0xC0) == 0x80) ++n;
      const auto it = Plain().find(all.substr(i, n));
      if (it != Plain().end()) letters = it->second;
    } else {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c >= 'a' && c <= 'z') letters = std::string(1, c);
    }
    i += n;
    if (!letters.empty()) {
      word += letters;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}
