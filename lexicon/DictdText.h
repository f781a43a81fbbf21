// The text of a dictd definition as a person or the ranking wants it. It
// knows the form in which GCIDE's entries are written:
//
//   Run \Run\ (r[u^]n), v. i. [imp. {Ran} (r[a^]n) or {Run}; p. p.
//      {Run}; ...] [OE. rinnen, ...]
//      1. To move, proceed, advance, ... swiftly ...
//         [1913 Webster]
//
//            "Ha, ha, the fox!" and after him they ran.
//                                              --Chaucer.
//         [1913 Webster]
//
// a heading of names, pronunciations between backslashes and labels; an
// inflection list and an etymology in brackets; numbered senses; quotations
// indented deeper, with their authors; source tags; notes. The text of
// another database passes through the same cleaning, which leaves plain
// prose as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether the entry is word's own: its heading names it (case folded), or
// its inflection list near the start does ("{Ran}" in the entry of *run*).
// An entry without a GCIDE heading (no name between backslashes on its
// first line) is taken as the index gives it: always true.
bool DictdEntryNames(std::string_view text, std::string_view word);

// The entry's senses, cleaned: without its heading, source tags
// ("[1913 Webster]"), etymology and other bracketed asides, quotations with
// their authors, notes and usage labels ("(Zool.)"), sense numbers and
// braces; spaces and line breaks as single spaces. Each sense in order,
// none empty.
std::vector<std::string> DictdSenses(std::string_view text);

// The first maxWords words of the senses, joined by spaces.
std::string DictdGloss(std::string_view text, std::size_t maxWords);
