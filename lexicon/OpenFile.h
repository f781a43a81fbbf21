// The readers' one way to open a file of their data: a regular file, read
// from its start, its size known.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// The regular file at path opened for reading, its size in size; or null,
// and in failure what went wrong, to follow the file's name in a message:
// " is missing or not a regular file", " cannot be opened: REASON" or
// " cannot be read".
TFilePtr OpenRegularFile(const std::string& path, std::uintmax_t& size, std::string& failure);

// A file's bytes read whole into memory that is not cleared first: a large
// index is read faster so.
struct TFileBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

// Reads up to size bytes of file from where it stands (fewer at its end);
// false when the read fails.
bool ReadFileBytes(std::FILE* file, std::size_t size, TFileBytes& bytes);
