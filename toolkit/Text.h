// 8-bit text: lower-casing, and the conversion between Unicode text (the
// window's UTF-16, or UTF-8 from a file) and the Windows-1252 bytes that the
// search and the dictionary work on.
#pragma once

#include <string>
#include <string_view>

// A to Z become a to z; every other byte stays.
std::string AsciiLowerCase(std::string s);
// Windows-1252 lower-casing: A to Z and the accented capitals.
std::string AnsiLowerCase(std::string s);

// One byte a character. Typographic marks that stand for a separator fold to
// it first: curly single quotes and the prime to "'", the dashes and the minus
// sign to "-", the no-break spaces to " ", the ellipsis to "...". Any other
// character that Windows-1252 cannot hold becomes "?"; a surrogate pair is one
// character.
std::string UnicodeToAnsi(std::u16string_view text);
// The same for UTF-8 text. Returns false, leaving out untouched, when the
// text is not valid UTF-8.
bool Utf8ToAnsi(std::string_view text, std::string& out);

// Each byte as its Windows-1252 character; the five bytes that Windows-1252
// leaves undefined become the control characters of the same number.
std::u16string AnsiToUnicode(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
