#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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
  if (max > 255) value = value << 8 | Byte();
  return value % (max + 1);
}

std::string TFuzzInput::String(std::size_t maxLength) {
  std::size_t length = Byte();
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

TScratchDir::TScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern;
  if (base && *base)
    pattern = base;
  else if (::access("/dev/shm", W_OK) == 0)
    pattern = "/dev/shm";
  else
    pattern = "/tmp";
  pattern += "/tarnwise-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  dir_ = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string TScratchDir::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  FUZZ_CHECK(out.good());
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
