// Buffered standard output. Text from the search and the dictionary is 8-bit
// (Windows-1252) and goes out as UTF-8; lines end in LF.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TOutput {
 public:
  // Writes to the file descriptor fd (standard output unless told).
  explicit TOutput(int fd = 1);
  ~TOutput();
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  // Bytes as they stand.
  TOutput& Put(std::string_view bytes);
  TOutput& Put(char c);
  TOutput& Put(std::size_t number);
  // 8-bit text, each byte written as its Windows-1252 character in UTF-8.
  TOutput& PutAnsi(std::string_view text);

  // Writes out what is buffered, then bytes as they stand with as few
  // writes as the system allows: for blocks of lines made elsewhere.
  void Write(std::string_view bytes);

  // Writes out what is buffered; throws std::runtime_error when the write
  // fails. The destructor flushes too, but cannot report a failure.
  void Flush();

 private:
  void FlushIfFull();

  int fd_;
  bool failed_ = false;
  std::string buffer_;
  // The UTF-8 form of every byte.
  std::array<std::string, 256> utf8_;
};
