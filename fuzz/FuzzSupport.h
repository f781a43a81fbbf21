// Shared by the fuzz targets: a reader that takes typed values from the
// input bytes, where targets that go through files keep them, and a check
// that turns a broken property into a crash the fuzzer reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TDic;

// Reports the failed property and aborts, so that the fuzzer keeps the input.
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// Takes values from the front of the input; once it is used up, every value
// is zero or empty.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return size_ == 0; }
  uint8_t Byte();
  bool Bool() { return Byte() & 1; }
  // A value from 0 to max, both included.
  unsigned Below(unsigned max);
  // A string of up to maxLength bytes: its length byte first, then its bytes.
  std::string String(std::size_t maxLength);
  // Everything that is left.
  std::string Rest();

 private:
  const uint8_t* data_;
  std::size_t size_;
};

// Where a target that goes through files keeps its folder (a TempDir for the
// life of the process): in memory where the system has such a folder.
std::string ScratchParent();

// Everything written to the file open as fd, read from its start; closes it.
std::string ReadBackAndClose(int fd);

// Checks that two dictionaries' walks stand alike: the cursor (CurIndex,
// CurWord, PrevWord), the range and the saved range.
void CheckCursorsAlike(const TDic& a, const TDic& b);
