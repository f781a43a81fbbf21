// Reads of files that fail on cue, through the toolkit's read calls: an I/O
// error at some byte, interrupted and short reads, a map refused, a file cut
// after it was mapped; and a count of the opens and closes of the file.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

struct TReadFaults {
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  // Only the reads of this file (empty: of every file opened while the
  // faults are in place).
  std::string Path;
  // The read that would deliver this byte (from 0), from the file's place or
  // at an offset, fails with Error; the bytes before it arrive.
  std::size_t FailAt = kNever;
  int Error = EIO;
  // A read gives at most this many bytes (0: as many as asked).
  std::size_t MostPerRead = 0;
  // Every read is interrupted once (EINTR) before it is made.
  bool Interrupt = false;
  // The system will not map the file (ENODEV), as for a file system that
  // cannot: it is read instead.
  bool RefuseMap = false;
  // Called with the path once the file is mapped, before any of its bytes
  // is read: a test cuts the file there.
  std::function<void(const std::string&)> AfterMap;
};

// While it lives, every read of a file goes through faults. One at a time.
class TFaultyReads {
 public:
  explicit TFaultyReads(TReadFaults faults);
  ~TFaultyReads();
  TFaultyReads(const TFaultyReads&) = delete;
  TFaultyReads& operator=(const TFaultyReads&) = delete;

  // The opens and closes of the file so far.
  int Opens() const;
  int Closes() const;
};
