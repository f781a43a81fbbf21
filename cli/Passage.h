// The passage as the search takes it: held in one piece, brought to 8-bit
// text as the window brings its memo, and, when asked, a map back from the
// 8-bit text to lines and columns of the input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Files.h"
#include "toolkit/Text.h"

// The whole content of the file, or of standard input when path is "-" (an
// empty path is a file that does not exist). Throws std::runtime_error with
// the message for the user.
std::string ReadInput(const std::string& path);

// The input's bytes held once: a regular file mapped, anything else (standard
// input, a pipe) read whole.
class TInput {
 public:
  // The file at path, or standard input when path is "-", as ReadInput
  // takes them. Throws std::runtime_error with the message for the user.
  static TInput Open(const std::string& path);

  std::string_view Bytes() const { return mapping_.IsMapped() ? mapping_.Bytes() : std::string_view(read_); }
  bool IsMapped() const { return mapping_.IsMapped(); }
  // Bytes [from, to) are not needed for a while: a mapped file's whole pages
  // among them leave memory, to be read again from the file if touched.
  void Release(std::size_t from, std::size_t to) const { mapping_.Release(from, to); }
  // Throws std::runtime_error, "FILE changed while it was read", when the
  // mapped file was shortened since it was mapped: the bytes read from it
  // may be zeros in place of the file's.
  void CheckUnchanged() const;
  // Lets go of the bytes.
  void Close();

 private:
  TFileMapping mapping_;
  std::string read_;
  std::string path_;
};

// Line and column, both from 1.
struct TTextPosition {
  std::size_t Line = 0;
  std::size_t Column = 0;
};

// The 8-bit passage with a map back to lines and columns of its input. Lines
// end at LF, CR LF or a lone CR; columns count the input's characters (a
// code point, or a byte that is no part of a UTF-8 sequence). A character
// that became several bytes (the ellipsis becomes three full stops) is one
// column, and so is one that was dropped (a soft hyphen).
class TLineMap {
 public:
  // The passage converted from its input.
  explicit TLineMap(TAnsiText text);
  // A passage that is its input byte for byte (ASCII, or bytes that are not
  // UTF-8), read where it stands: a byte is a column. It must outlive the
  // map.
  explicit TLineMap(std::string_view passage);
  // The passage may be the map's own, which a move takes along.
  TLineMap(TLineMap&& other) noexcept;
  TLineMap(const TLineMap&) = delete;
  TLineMap& operator=(const TLineMap&) = delete;
  // Any number of threads may ask one map at once.

  std::string_view Passage() const { return passage_; }
  // The position of the passage's byte at offset (from 0).
  TTextPosition Locate(std::size_t offset) const;

 private:
  void FindLines();

  std::optional<TAnsiText> text_;
  std::string_view passage_;
  // Offsets in the passage at which the lines begin, the first at 0.
  std::vector<std::size_t> lineStarts_;
};
