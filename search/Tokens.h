// The words of a text as the ranking and the rarity table both read them:
// one tokeniser, so that a gloss's forms are counted as a passage's are met.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Calls f(token, first, end) with each word of text: each maximal run of
// ASCII letters, lower-cased, and its bytes [first, end).
template <typename F>
void ForEachToken(std::string_view text, F&& f) {
  std::string token;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsAsciiLetter(text[i])) {
      token.push_back(static_cast<char>(text[i] | 0x20));
    } else if (!token.empty()) {
      f(static_cast<const std::string&>(token), i - token.size(), i);
      token.clear();
    }
  }
}
