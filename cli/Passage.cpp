#include "cli/Passage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "toolkit/Files.h"
#include "toolkit/Text.h"

namespace {

// "FILE: reason", the file named as it was given ('' for the empty name,
// "standard input" for -).
std::string InputMessage(const std::string& path, int error) {
  const std::string name = path == "-" ? "standard input" : path.empty() ? "''" : path;
  return name + ": " + (error == EISDIR ? std::string("is a directory") : std::strerror(error));
}

}  // namespace

std::string ReadInput(const std::string& path) {
  TFileReader file;
  if (path == "-") {
    file.UseStandardInput();
  } else if (const int error = file.Open(path, TFileReader::TKind::Any)) {
    throw std::runtime_error(InputMessage(path, error));
  }
  if (file.IsFolder()) throw std::runtime_error(InputMessage(path, EISDIR));
  std::string bytes;
  if (const int error = file.ReadAll(bytes)) throw std::runtime_error(InputMessage(path, error));
  return bytes;
}

TInput TInput::Open(const std::string& path) {
  TInput input;
  TFileReader file;
  if (path == "-") {
    file.UseStandardInput();
  } else {
    if (const int error = file.Open(path, TFileReader::TKind::Any)) throw std::runtime_error(InputMessage(path, error));
    if (file.MapInto(input.mapping_)) {
      input.path_ = path;
      return input;
    }
  }
  if (file.IsFolder()) throw std::runtime_error(InputMessage(path, EISDIR));
  if (const int error = file.ReadAll(input.read_)) throw std::runtime_error(InputMessage(path, error));
  return input;
}

void TInput::CheckUnchanged() const {
  if (mapping_.Changed()) throw std::runtime_error(path_ + " changed while it was read");
}

void TInput::Close() {
  mapping_.Close();
  std::string().swap(read_);
}

TLineMap::TLineMap(TAnsiText text) : text_(std::move(text)), passage_(text_->Bytes()) { FindLines(); }

TLineMap::TLineMap(std::string_view passage) : passage_(passage) { FindLines(); }

TLineMap::TLineMap(TLineMap&& other) noexcept
    : text_(std::move(other.text_)),
      passage_(text_ ? std::string_view(text_->Bytes()) : other.passage_),
      lineStarts_(std::move(other.lineStarts_)) {}

void TLineMap::FindLines() {
  const std::string_view bytes = passage_;
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // CR LF is one line break only where the two stood side by side in the
    // input: a character dropped between them (a soft hyphen) leaves the CR
    // a line break of its own.
    const bool crLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' &&
                      (!text_ || text_->PlaceOf(i + 1).Start == text_->PlaceOf(i).End);
    if (bytes[i] == '\n' || (bytes[i] == '\r' && !crLf)) lineStarts_.push_back(i + 1);
  }
}

TTextPosition TLineMap::Locate(std::size_t offset) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t start = *std::prev(next);
  const auto line = static_cast<std::size_t>(next - lineStarts_.begin());
  // A line's first character begins where its line break ends: its first
  // byte may come from a later character, when one that was dropped (a soft
  // hyphen, a zero-width space) opens the line. Text searched in place has
  // one byte a character.
  if (!text_) return {line, offset - start + 1};
  const std::size_t lineStart = start == 0 ? 0 : text_->PlaceOf(start - 1).End;
  return {line, text_->PlaceOf(offset).Start - lineStart + 1};
}
