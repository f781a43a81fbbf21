#include "toolkit/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Paths.h"

namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;

// The whole file into out; 0, or the errno value of the failure. Only a
// regular file is read (a FIFO would block, a device could be endless; both
// read as missing), and one of more than kMaxFileSize bytes, which no
// settings file holds and which would cost time and memory at every start,
// gives EFBIG.
int ReadAll(const std::string& path, std::string& out) {
  TFileReader file;
  if (const int error = file.Open(path, TFileReader::TKind::RegularOnly)) return error;
  if (file.SizeHint() > kMaxFileSize) return EFBIG;
  std::string data;
  if (const int error = file.ReadAll(data)) return error;
  if (data.size() > kMaxFileSize) return EFBIG;  // grew since it was opened
  out = std::move(data);
  return 0;
}

// A UTF-8 byte-order mark at the start is no part of the first line; a
// write keeps it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view ByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
}

// Holds an exclusive advisory lock on the settings file's folder for a read,
// change and write, so that two programs writing at once lose no key. The
// folder stays while the settings file is replaced by each write, and a lock
// on it leaves no file behind; the save opens the folder to sync it anyway.
class TWriteLock {
 public:
  explicit TWriteLock(const std::string& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TWriteLock() {
    if (fd_ >= 0) ::close(fd_);  // and with it the lock
  }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A line of the file: its text runs from begin to end, the next line starts
// at next (end plus the length of the line break, which may be none).
struct Line {
  std::size_t begin, end, next;
};

// Split as a string list splits, but on past a NUL: the file keeps every
// byte. Fed in one piece, every line but an unended last one is a view into
// text, and the unended last one runs to text's end.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  TLineSplitter splitter(false);
  splitter.Feed(text, [&](std::string_view line) {
    const auto begin = static_cast<std::size_t>(line.data() - text.data());
    if (!lines.empty()) lines.back().next = begin;
    lines.push_back({begin, begin + line.size(), text.size()});
  });
  splitter.Finish([&](std::string_view line) {
    const std::size_t begin = text.size() - line.size();
    if (!lines.empty()) lines.back().next = begin;
    lines.push_back({begin, text.size(), text.size()});
  });
  return lines;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// Where a key stands in the file, and where a missing one would go.
struct Place {
  bool sectionFound = false;
  std::size_t insertAfter = 0;  // line index: the first matching section's last setting, or its header
  bool keyFound = false;
  std::size_t keyLine = 0;
  std::string_view keyText;  // the key as the file spells it
  std::string_view value;
};

Place Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;
  bool inFirstSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      name = Trim(name.substr(0, name.find(']')));
      inSection = SameName(name, section);
      inFirstSection = inSection && !place.sectionFound;
      if (inFirstSection) {
        place.sectionFound = true;
        place.insertAfter = i;
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    if (inFirstSection) place.insertAfter = i;
    const std::string_view name = Trim(line.substr(0, eq));
    if (!place.keyFound && SameName(name, key)) {
      place.keyFound = true;
      place.keyLine = i;
      place.keyText = name;
      place.value = Unquote(Trim(line.substr(eq + 1)));
    }
  }
  return place;
}

bool HoldsLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (ReadAll(fileName_, text_) != 0) text_.clear();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
  const std::string_view text = std::string_view(text_).substr(ByteOrderMark(text_).size());
  const Place place = Locate(text, SplitLines(text), section, key);
  return place.keyFound ? std::string(place.value) : def;
}

std::string TIniFile::ReadPath(std::string_view section, std::string_view key, const std::string& def) const {
  std::string path = ReadString(section, key, def);
  if (path.empty() || path.front() == PathDelim) return path;
  return ExtractFilePath(fileName_) + path;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string failure = "Unable to write to " + fileName_;
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) throw EIniFileError(failure);

  // Start from the file as it is now, under the lock, so that nothing
  // written since it was read is lost. A file that could not be read (too
  // large, not a regular file) is left as it is.
  std::string finalName;
  if (FollowLinks(fileName_, finalName) != 0) throw EIniFileError(failure);
  const TWriteLock lock(ExtractFilePath(finalName));
  if (!lock.Held()) throw EIniFileError(failure);
  std::string text;
  if (const int error = ReadAll(fileName_, text)) {
    if (error != ENOENT) throw EIniFileError(failure);
    text.clear();
  }
  const std::string bom(ByteOrderMark(text));
  text.erase(0, bom.size());
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Locate(text, lines, section, key);

  std::string eol = "\n";
  if (const std::size_t at = text.find_first_of("\r\n"); at != std::string::npos)
    eol = text.compare(at, 2, "\r\n") == 0 ? "\r\n" : text.substr(at, 1);
  // Quotes keep blanks at either end, and a value that is itself quoted.
  std::string stored(value);
  if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t' ||
                         (value.size() >= 2 && value.front() == '"' && value.back() == '"')))
    stored = '"' + stored + '"';

  std::string updated;
  if (place.keyFound) {
    const Line& line = lines[place.keyLine];
    updated = text.substr(0, line.begin) + std::string(place.keyText) + "=" + stored + text.substr(line.end);
  } else if (place.sectionFound) {
    const Line& line = lines[place.insertAfter];
    const std::string setting = std::string(key) + "=" + stored;
    const std::string insert = line.next == line.end ? eol + setting : setting + eol;
    updated = text.substr(0, line.next) + insert + text.substr(line.next);
  } else {
    updated = text;
    if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r') updated += eol;
    updated += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + stored + eol;
  }

  updated.insert(0, bom);
  // A file that the next read would take as absent is not written.
  if (updated.size() > kMaxFileSize) throw EIniFileError(failure);
  TAtomicFile file(fileName_);
  TAtomicFile::TCommitStep step;
  if (file.Create() != 0 || file.Write(updated) != 0 || file.Commit(step) != 0) throw EIniFileError(failure);
  text_ = std::move(updated);
}
