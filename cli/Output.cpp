/*
 * Gathers output in a buffer and writes it out once 65536 bytes have piled up, on Flush, or at
 * destruction. A failed write throws and sets a flag that keeps the destructor from trying again.
 */
#include "cli/Output.h"

#include <cstring>
#include <stdexcept>

#include "toolkit/Files.h"
#include "toolkit/Text.h"

namespace {
constexpr std::size_t kFlushAt = 1 << 16;
}

TOutput::TOutput(int fd) : fd_(fd) {
  buffer_.reserve(kFlushAt + 256);
  // Each byte value is converted once here, so PutAnsi only looks up those from 0x80.
  for (int b = 0; b < 256; ++b) utf8_[b] = AnsiToUtf8(std::string(1, static_cast<char>(b)));
}

TOutput::~TOutput() {
  try {
    if (!failed_) Flush();
  } catch (...) {
    // Flush reports failures to callers that ask; here nobody can hear it.
  }
}

TOutput& TOutput::Put(std::string_view bytes) {
  buffer_.append(bytes);
  FlushIfFull();
  return *this;
}

TOutput& TOutput::Put(char c) {
  buffer_ += c;
  FlushIfFull();
  return *this;
}

TOutput& TOutput::Put(std::size_t number) { return Put(std::string_view(std::to_string(number))); }

TOutput& TOutput::PutAnsi(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) buffer_ += c;
    else buffer_ += utf8_[b];
  }
  FlushIfFull();
  return *this;
}

void TOutput::FlushIfFull() {
  if (buffer_.size() >= kFlushAt) Flush();
}

void TOutput::Flush() {
  const int error = WriteAll(fd_, buffer_);
  // Emptied before the throw, so that a later Flush does not repeat these bytes.
  buffer_.clear();
  if (error != 0) {
    failed_ = true;
    throw std::runtime_error(std::string("Cannot write to standard output. ") + std::strerror(error));
  }
}

void TOutput::Write(std::string_view bytes) {
  // Earlier buffered text must go out first, since these bytes skip the buffer.
  Flush();
  if (const int error = WriteAll(fd_, bytes)) {
    failed_ = true;
    throw std::runtime_error(std::string("Cannot write to standard output. ") + std::strerror(error));
  }
}
