/*
 * Stores and edits the packed list: items are appended to one byte buffer, and ends_ marks where
 * each stops. Adding "ab" and "cde" gives the bytes "abcde" and the ends 2 and 5. Add and Adopt
 * check the limits before they change anything, while Sort and SetText build a second list through
 * Add and move it in when complete. Methods that change the items finish with Touch, which draws a
 * new version from a counter shared by all lists.
 */
#include "toolkit/StringList.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "toolkit/Errors.h"
#include "toolkit/Files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Atomic and shared, so lists changed on different threads never draw the same number. Touch
// increments before it reads, so the first version given is 1.
std::atomic<uint64_t> lastVersion{0};
std::atomic<std::int64_t> maxCount{TStringList::kMaxCount};

}  // namespace

std::int64_t TStringList::MaxCount() { return maxCount.load(std::memory_order_relaxed); }

TStringListLimitForTesting::TStringListLimitForTesting(std::int64_t limit) : previous_(maxCount.exchange(limit)) {}
// Puts back the limit found at construction, so nested limits must end in reverse order, as scopes
// do.
TStringListLimitForTesting::~TStringListLimitForTesting() { maxCount.store(previous_); }

void TStringList::Touch() { version_ = ++lastVersion; }

void TStringList::Add(std::string_view item) {
  if (Count() >= MaxCount())
    throw std::length_error("String list holds more than " + std::to_string(MaxCount()) + " items");
  if (bytes_.size() + item.size() > UINT32_MAX) throw std::length_error("String list too large");
  bytes_.insert(bytes_.end(), item.begin(), item.end());
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  Touch();
}

void TStringList::Clear() {
  bytes_.clear();
  ends_.clear();
  Touch();
}

void TStringList::Reserve(std::size_t items, std::size_t bytes) {
  ends_.reserve(items);
  bytes_.reserve(bytes);
}

void TStringList::Adopt(TBytes bytes, TEnds ends) {
  if (static_cast<std::int64_t>(ends.size()) > MaxCount())
    throw std::length_error("String list holds more than " + std::to_string(MaxCount()) + " items");
  if (bytes.size() > UINT32_MAX) throw std::length_error("String list too large");
  // Ends that never fall and that finish at the size of bytes keep every item inside the buffer;
  // operator[] relies on this and checks nothing itself.
  if (!std::is_sorted(ends.begin(), ends.end()) || (ends.empty() ? !bytes.empty() : ends.back() != bytes.size()))
    throw std::length_error("String list items out of order");
  bytes_ = std::move(bytes);
  ends_ = std::move(ends);
  Touch();
}

void TStringList::Shrink() {
  bytes_.shrink_to_fit();
  ends_.shrink_to_fit();
}

void TStringList::Sort() {
  // Sorts positions rather than bytes; 32 bits hold any position, as kMaxCount is below 2^32.
  std::vector<uint32_t> order(ends_.size());
  std::iota(order.begin(), order.end(), 0u);
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned char: exactly the byte-wise order.
  std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return (*this)[a] < (*this)[b]; });
  TStringList sorted;
  sorted.Reserve(ends_.size(), bytes_.size());
  for (uint32_t i : order) sorted.Add((*this)[i]);
  *this = std::move(sorted);
  Touch();
}

void TStringList::SetText(std::string_view text) {
  // Built apart, so text may be a view into this very list, and an exception from Add leaves the
  // old items in place.
  TStringList lines;
  TLineSplitter splitter;
  const auto add = [&lines](std::string_view line) { lines.Add(line); };
  splitter.Feed(text, add);
  splitter.Finish(add);
  lines.Shrink();
  *this = std::move(lines);
  Touch();
}

void TStringList::LoadFromFile(const std::string& path) {
  TFileReader file;
  if (const int error = file.Open(path, TFileReader::TKind::Any))
    throw EStreamError(CannotOpenFileMessage(path, error));
  std::string data;
  if (file.ReadAll(data) != 0) throw EStreamError("Stream read error");
  SetText(data);
}

std::string TStringList::Text() const {
  std::string out;
  // The exact size: each item's bytes plus two for its CR LF.
  out.reserve(bytes_.size() + 2 * ends_.size());
  for (std::int64_t i = 0; i < Count(); ++i) {
    out.append((*this)[i]);
    out.append("\r\n");
  }
  return out;
}

void TStringList::SaveToFile(const std::string& path) const {
  errno = 0;
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) throw EStreamError(CannotCreateFileMessage(path, errno));
  const std::string text = Text();
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) throw EStreamError("Stream write error");
  // Closing writes out what is still buffered, so a write error may show only here. release()
  // gives up ownership first, which keeps FileCloser from closing the file twice.
  if (std::fclose(file.release()) != 0) throw EStreamError("Stream write error");
}
