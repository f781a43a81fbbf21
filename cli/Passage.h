// The passage as the search takes it: held in one piece, brought to 8-bit
// text as the window brings its memo, and, when asked, a map back from the
// 8-bit text to lines and columns of the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/Files.h"

// The input's bytes held once: a regular file mapped, anything else (standard
// input, a pipe) read whole.
class TInput {
 public:
  // The file at path, or standard input when path is empty or "-". Throws
  // std::runtime_error with the message for the user.
  static TInput Open(const std::string& path);

  std::string_view Bytes() const { return mapping_.IsMapped() ? mapping_.Bytes() : std::string_view(read_); }
  bool IsMapped() const { return mapping_.IsMapped(); }
  // Bytes [from, to) are not needed for a while: a mapped file's whole pages
  // among them leave memory, to be read again from the file if touched.
  void Release(std::size_t from, std::size_t to) const { mapping_.Release(from, to); }
  // Lets go of the bytes.
  void Close();

 private:
  TFileMapping mapping_;
  std::string read_;
};

// Drops a UTF-8 byte-order mark at the start of the bytes.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// Bytes that are valid UTF-8 converted to Windows-1252 as the window converts
// its text; other bytes taken as they stand. Sets wasUtf8 accordingly.
std::string ToAnsi(std::string_view bytes, bool& wasUtf8);

// Line and column, both from 1.
struct TTextPosition {
  std::size_t Line = 0;
  std::size_t Column = 0;
};

// Where each byte of an 8-bit passage stood in its input. Lines end at LF,
// CR LF or a lone CR; columns count the input's characters: code points for
// UTF-8 input, bytes otherwise. A character that became several bytes (the
// ellipsis becomes three full stops) is one column.
class TLineMap {
 public:
  // text is the 8-bit passage; source the input it was made from (without
  // its byte-order mark), and wasUtf8 whether it was converted from UTF-8.
  TLineMap(std::string_view text, std::string_view source, bool wasUtf8);

  // The position of the passage's byte at offset (from 0).
  TTextPosition Locate(std::size_t offset) const;

 private:
  // Offsets in the passage at which the lines begin, the first at 0.
  std::vector<std::size_t> lineStarts_;
  // A character that became several bytes: its first byte's offset, and the
  // number of bytes beyond one that it and every such character before it
  // became, so that the bytes before an offset are turned into characters by
  // one search.
  struct TWide {
    std::size_t Offset;
    std::size_t ExtraThrough;
  };
  std::vector<TWide> wide_;

  // The number of extra bytes among the passage's first offset bytes.
  std::size_t ExtraBefore(std::size_t offset) const;
};
