#include "cli/Passage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

TInput TInput::Open(const std::string& path) {
  TInput input;
  TFileReader file;
  const bool standardInput = path.empty() || path == "-";
  const std::string name = standardInput ? "standard input" : path;
  if (standardInput) {
    file.UseStandardInput();
  } else {
    if (const int error = file.Open(path, TFileReader::TKind::Any))
      throw std::runtime_error(CannotOpenFileMessage(path, error));
    if (file.MapInto(input.mapping_)) return input;
  }
  if (file.IsFolder()) throw std::runtime_error(CannotOpenFileMessage(name, EISDIR));
  if (const int error = file.ReadAll(input.read_))
    throw std::runtime_error("Cannot read " + name + ". " + std::strerror(error));
  return input;
}

void TInput::Close() {
  mapping_.Close();
  std::string().swap(read_);
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

std::string ToAnsi(std::string_view bytes, bool& wasUtf8) {
  std::string text;
  wasUtf8 = Utf8ToAnsi(bytes, text);
  if (!wasUtf8) text.assign(bytes);
  return text;
}

TLineMap::TLineMap(std::string_view text, std::string_view source, bool wasUtf8) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      lineStarts_.push_back(i + 1);
  }
  if (!wasUtf8) return;

  // Convert the source again one code point at a time, to see which ones
  // became more than one byte. ASCII stays one byte; the source is valid
  // UTF-8, so every lead byte tells its sequence's length.
  std::size_t offset = 0;
  std::size_t extra = 0;
  std::string piece;
  for (std::size_t i = 0; i < source.size();) {
    const auto b = static_cast<unsigned char>(source[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t bytes = 1;
    if (length > 1 && Utf8ToAnsi(source.substr(i, length), piece)) bytes = piece.size();
    if (bytes > 1) {
      extra += bytes - 1;
      wide_.push_back({offset, extra});
    }
    offset += bytes;
    i += length;
  }
  if (offset != text.size()) throw std::logic_error("line map: passage and source disagree");
}

std::size_t TLineMap::ExtraBefore(std::size_t offset) const {
  // The last wide character that begins before offset.
  auto it = std::partition_point(wide_.begin(), wide_.end(), [&](const TWide& w) { return w.Offset < offset; });
  if (it == wide_.begin()) return 0;
  --it;
  const std::size_t before = it == wide_.begin() ? 0 : std::prev(it)->ExtraThrough;
  const std::size_t own = it->ExtraThrough - before;
  // Its extra bytes are the ones after its first; those before offset count.
  return before + std::min(own, offset - it->Offset - 1);
}

TTextPosition TLineMap::Locate(std::size_t offset) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t start = *std::prev(next);
  const auto line = static_cast<std::size_t>(next - lineStarts_.begin());
  return {line, offset - start - (ExtraBefore(offset) - ExtraBefore(start)) + 1};
}
