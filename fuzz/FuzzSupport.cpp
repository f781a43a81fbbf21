/*
 * Values are drawn from the front of the input by moving one pointer and shrinking one count
 * together, so each draw depends on those before it. A broken property prints its place and
 * aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "UDict/UDict.h"

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
  std::abort();
}

uint8_t TFuzzInput::Byte() {
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

unsigned TFuzzInput::Below(unsigned max) {
  if (max == 0) return 0;
  unsigned value = Byte();
  // Two bytes, high one first: with max 300, 0x01 then 0x2D make 301, and 301 % 301 gives 0.
  if (max > 255) value = value << 8 | Byte();
  return value % (max + 1);
}

std::string TFuzzInput::String(std::size_t maxLength) {
  std::size_t length = Byte();
  // With maxLength 10, a length byte of 25 becomes 25 % 11 = 3.
  if (length > maxLength) length %= maxLength + 1;
  if (length > size_) length = size_;
  std::string s(reinterpret_cast<const char*>(data_), length);
  data_ += length;
  size_ -= length;
  return s;
}

std::string TFuzzInput::Rest() {
  std::string s(reinterpret_cast<const char*>(data_), size_);
  data_ += size_;
  size_ = 0;
  return s;
}

std::string ScratchParent() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (base && *base) return base;
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string ReadBackAndClose(int fd) {
  std::string bytes;
  char buffer[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  // A read error ends the loop as end of file does, keeping the bytes so far.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

void CheckCursorsAlike(const TDic& a, const TDic& b) {
  FUZZ_CHECK(a.CurIndex == b.CurIndex);
  FUZZ_CHECK(a.CurWord == b.CurWord);
  FUZZ_CHECK(a.PrevWord == b.PrevWord);
  FUZZ_CHECK(a.RangeFirst == b.RangeFirst && a.RangeLast == b.RangeLast);
  FUZZ_CHECK(a.RangeMinLen == b.RangeMinLen && a.RangeMaxLen == b.RangeMaxLen);
  FUZZ_CHECK(a.SavedRange == b.SavedRange);
}
