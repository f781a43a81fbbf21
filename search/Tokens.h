// The words of a text as the ranking and the rarity table both read them:
// one tokeniser, so that a gloss's forms are counted as a passage's are met.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool IsAsciiLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

// Calls f(first, end) with the bytes [first, end) of each word of text:
// each maximal run of ASCII letters, as it stands.
template <typename F>
void ForEachTokenPlace(std::string_view text, F&& f) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    while (i < size && !IsAsciiLetter(data[i])) ++i;
    if (i == size) return;
    const std::size_t first = i;
    while (i < size && IsAsciiLetter(data[i])) ++i;
    f(first, i);
  }
}

// Calls f(token, first, end) with each word of text, lower-cased, and its
// bytes [first, end).
template <typename F>
void ForEachToken(std::string_view text, F&& f) {
  std::string token;
  ForEachTokenPlace(text, [&](std::size_t first, std::size_t end) {
    token.assign(text.data() + first, end - first);
    for (char& c : token) c = static_cast<char>(c | 0x20);
    f(static_cast<const std::string&>(token), first, end);
  });
}
