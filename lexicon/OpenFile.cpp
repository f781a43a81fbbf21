/*
 * Opens a file and measures it by seeking, then reads up to a given number of bytes into one new
 * buffer.
 */
#include "lexicon/OpenFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

TFilePtr OpenRegularFile(const std::string& path, std::uintmax_t& size, std::string& failure) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    failure = " is missing or not a regular file";
    return nullptr;
  }
  TFilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    failure = std::string(" cannot be opened: ") + std::strerror(errno);
    return nullptr;
  }
  // A failed seek counts as -1, so the one test below catches it and a failed ftell alike.
  const long end = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1;
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    failure = " cannot be read";
    return nullptr;
  }
  size = static_cast<std::uintmax_t>(end);
  return file;
}

bool ReadFileBytes(std::FILE* file, std::size_t size, TFileBytes& bytes) {
  // new char[] leaves the bytes as they come; one more for an empty file.
  bytes.Data.reset(new char[size + 1]);
  // A short file gives a smaller Size and still true.
  bytes.Size = std::fread(bytes.Data.get(), 1, size, file);
  return !std::ferror(file);
}
