// The passage as the search takes it: read in one piece, brought to 8-bit
// text as the window brings its memo, and, when asked, a map back from the
// 8-bit text to lines and columns of the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Text.h"

// The whole content of the file, or of standard input when path is "-" (an
// empty path is a file that does not exist). Throws std::runtime_error with
// the message for the user.
std::string ReadInput(const std::string& path);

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

  const std::string& Passage() const { return text_.Bytes(); }
  // The position of the passage's byte at offset (from 0).
  TTextPosition Locate(std::size_t offset) const;

 private:
  TAnsiText text_;
  // Offsets in the passage at which the lines begin, the first at 0.
  std::vector<std::size_t> lineStarts_;
};
