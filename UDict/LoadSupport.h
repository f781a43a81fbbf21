// What the loaders of the dictionary module share: the size of a read, the
// two refusals of a file, and the two loads themselves, coded and plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/StringList.h"

class TFileReader;
struct TLetterIndex;

#ifdef TARNWISE_FUZZ_SMALL_READS
// The fuzz build reads dictionary files in small pieces, so that its short
// inputs put line breaks, NUL bytes and words at the ends of pieces.
inline constexpr std::size_t kReadChunk = 7;
#else
inline constexpr std::size_t kReadChunk = 1 << 16;
#endif

// Throws EDicFileDamaged: "Dictionary file NAME is damaged at line N".
[[noreturn]] void Damaged(const std::string& name, int64_t line);
// Throws EDicFileTooLarge for a file of more entries than a list holds.
[[noreturn]] void TooManyEntries(const std::string& name);

// The entries of a coded file, checked line by line, from the open file
// whose first got bytes the caller has read into buffer already; index gets
// their letter index, as TDic::BuildLetterIndex would make it. Throws
// EDicFileDamaged at the first line that is no entry or sorts before the one
// above, EDicFileTooLarge, or EStreamError when a read fails.
TStringList LoadCodedEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             TLetterIndex& index);

// The entries of the plain file that file reads, after the first got bytes
// that buffer holds (the format test's piece, of the file's usual read size).
// With textFirst, the first line must be text, or the file is refused as
// damaged at line 1. Throws EDicFileDamaged, EDicFileTooLarge or EInOutError.
TStringList LoadPlainEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             bool textFirst);
