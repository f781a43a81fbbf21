// Reading files: the one place that opens a file for reading and reads it,
// whole or a piece at a time, and the one place that splits text into lines;
// and the plain write to an open file such as standard output. (A file that
// is written whole goes through TAtomicFile.)
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

class TFileMapping;

// The system calls through which TFileReader and TFileMapping reach the file
// system, each with the system's own meaning (a result below 0, or
// MAP_FAILED, with errno set on a failure). Programs keep the system's own; a
// test puts its own in their place to make a read fail as a disk can: an I/O
// error at some byte, an interrupted or a short read, a file that shrinks
// after it was mapped. TAtomicFileCalls is the same for saves.
struct TFileReadCalls {
  int (*Open)(const char* path, int flags);
  int (*Fstat)(int fd, struct stat* status);
  ssize_t (*Read)(int fd, void* buffer, std::size_t size);
  ssize_t (*ReadAt)(int fd, void* buffer, std::size_t size, off_t offset);  // pread
  void* (*Map)(std::size_t size, int fd);                                   // read-only, private, whole
  int (*Close)(int fd);
};

// The system's own calls.
const TFileReadCalls& SystemFileReadCalls();
// Puts calls in place for every read from now on (nullptr: the system's own)
// and gives those that were in place. Set while no file is open for reading.
const TFileReadCalls* SetFileReadCalls(const TFileReadCalls* calls);

class TFileReader {
 public:
  // What Open accepts.
  enum class TKind {
    // A regular file only. A pipe would hold up the open itself and a device
    // might never end, so anything else is taken for missing (ENOENT), also
    // when it took the file's place after a check; a pipe is opened without
    // waiting for a writer.
    RegularOnly,
    // Whatever the path names: pipes and devices too (IsFolder tells a
    // folder, which opens but cannot be read).
    Any,
  };

  TFileReader() = default;
  // Closes the file, unless it is standard input.
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // Each call gives 0, or the errno value of its failure.
  int Open(const std::string& path, TKind kind);
  // Reads standard input from here on; it is left open.
  void UseStandardInput();
  void Close();

  bool IsFolder() const { return folder_; }
  // The size of a regular file, else 0: room to reserve before a read.
  std::size_t SizeHint() const { return size_; }
  // Fills buffer as far as the file goes; got is less than size only at the
  // end of the file.
  int Read(char* buffer, std::size_t size, std::size_t& got);
  // Fills buffer as Read does, from the file's byte offset on, without
  // moving the place that Read reads from next: calls for different parts of
  // a regular file may run on several threads at once.
  int ReadAt(char* buffer, std::size_t size, std::size_t offset, std::size_t& got);
  // Appends the rest of the file to out. A regular file's bytes arrive in
  // one piece, in room of the file's size, without copying as the string
  // grows.
  int ReadAll(std::string& out);
  // Maps a regular file of at least one byte, whole, for reading, in place
  // of reading it; false (mapping left empty) for anything else, or when the
  // system will not map it: read it then.
  bool MapInto(TFileMapping& mapping);

 private:
  int fd_ = -1;
  bool own_ = false;
  bool folder_ = false;
  std::size_t size_ = 0;
};

// A regular file's bytes mapped into memory, read-only. Its pages are read
// from the file as they are touched and may be given back while the mapping
// lasts, to be read again if touched again.
//
// A file that another program shortens while it is mapped has pages that no
// longer hold any of it: the system signals a touch of one (SIGBUS). The
// mapping takes that signal for its own pages and puts a page of zero bytes
// in the lost one's place, so that the reader goes on, and Changed() says
// afterwards that the bytes read are not the file's. A touch of memory that
// is no mapping's is left to the signal's former handler.
class TFileMapping {
 public:
  TFileMapping() = default;
  ~TFileMapping();
  TFileMapping(TFileMapping&& other) noexcept;
  TFileMapping& operator=(TFileMapping&& other) noexcept;

  std::string_view Bytes() const { return {bytes_, size_}; }
  bool IsMapped() const { return bytes_ != nullptr; }
  // The whole pages among bytes [from, to) leave memory.
  void Release(std::size_t from, std::size_t to) const;
  // Whether the file is now shorter than the mapping, or was when a page of
  // the mapping was touched: the bytes read from it since it was mapped may
  // then be zeros in place of the file's.
  bool Changed() const;
  void Close();

 private:
  friend class TFileReader;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;    // the file, kept open to ask for its length
  int slot_ = -1;  // the entry that the signal handler knows the pages by
};

// Writes all of bytes to the open file descriptor fd, again after an
// interrupted write; 0, or the errno value of the failure.
int WriteAll(int fd, std::string_view bytes);

// Splits text into lines as a string list does: at every CR, LF or CR LF;
// the bytes after the last line break are a last line, a final break adds
// none. The text may come a piece at a time: a CR at the end of one piece and
// an LF at the start of the next are one break.
class TLineSplitter {
 public:
  // With nulEndsText, a NUL byte ends the text, as it ends a string list's.
  explicit TLineSplitter(bool nulEndsText = true) : nulEndsText_(nulEndsText) {}

  // Calls take(line) for every line that the piece ends, in order. A line
  // that lies wholly inside the piece is a view into it. Returns false once
  // the text has ended at a NUL: what follows is ignored.
  template <typename Take>
  bool Feed(std::string_view piece, Take&& take);
  // The last line, when the text did not end with a line break.
  template <typename Take>
  void Finish(Take&& take);

 private:
  bool nulEndsText_;
  bool ended_ = false;
  bool afterCr_ = false;  // the last piece ended a line at a CR, which an LF may complete
  std::string line_;      // the bytes of a line not yet ended
};

template <typename Take>
bool TLineSplitter::Feed(std::string_view piece, Take&& take) {
  if (ended_) return false;
  if (nulEndsText_) {
    if (const std::size_t nul = piece.find('\0'); nul != piece.npos) {
      piece = piece.substr(0, nul);
      ended_ = true;
    }
  }
  std::size_t start = 0;
  if (afterCr_ && !piece.empty() && piece[0] == '\n') start = 1;
  if (!piece.empty()) afterCr_ = false;
  for (std::size_t i = start; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c != '\r' && c != '\n') continue;
    if (line_.empty()) {
      take(piece.substr(start, i - start));
    } else {
      line_.append(piece.substr(start, i - start));
      take(std::string_view(line_));
      line_.clear();
    }
    if (c == '\r') {
      if (i + 1 < piece.size()) {
        if (piece[i + 1] == '\n') ++i;
      } else {
        afterCr_ = true;
      }
    }
    start = i + 1;
  }
  line_.append(piece.substr(start));
  return !ended_;
}

template <typename Take>
void TLineSplitter::Finish(Take&& take) {
  if (!line_.empty()) take(std::string_view(line_));
  line_.clear();
}
