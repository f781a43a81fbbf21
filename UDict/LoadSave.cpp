// Loading a dictionary from a coded or a plain file, and saving it in either
// form.
//
// A load gathers the new entries apart and puts them in place only once the
// whole file has been read (and, for a coded file, checked), so a load that
// fails leaves the dictionary exactly as it was. A save writes a new file and
// renames it over the old one only when every byte is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "UDict/UDict.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

constexpr unsigned char kEntryBit = 0x80;
constexpr unsigned char kPrefixMask = 0x0F;
constexpr char kCtrlZ = 26;
#ifdef TARNWISE_FUZZ_SMALL_READS
// The fuzz build reads coded files in small pieces, so that its short inputs
// put line breaks and NUL bytes at the ends of pieces.
constexpr std::size_t kReadChunk = 7;
#else
constexpr std::size_t kReadChunk = 1 << 16;
#endif

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

int LastError() { return errno != 0 ? errno : EIO; }

// Opens a dictionary file for reading; nullptr, with errno set, when it
// cannot be opened. Only a regular file is opened: a pipe would hold up the
// open itself and a device might never end, so anything else is taken for
// missing (ENOENT), also when it took the file's place after the check.
FilePtr OpenDictionaryFile(const std::string& name) {
  errno = 0;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return FilePtr(file);
}

// Reads the rest of an open file; 0, or the errno value of the failure.
int ReadAll(std::FILE* file, std::string& out) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<std::size_t>(st.st_size));
  errno = 0;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
  return std::ferror(file) ? LastError() : 0;
}

// The format test. A coded file's first entry has prefix count 0 and a word
// that begins with a letter, so its first two bytes are a header byte with
// the low four bits clear and one of a to z. Anything else (an empty first
// line, a byte-order mark, an accented letter) is plain text.
bool IsCodedFile(const std::string& name) {
  FilePtr file = OpenDictionaryFile(name);
  if (!file) throw EInOutError(InOutErrorMessage(LastError()));
  unsigned char head[2] = {0, 0};
  errno = 0;
  const std::size_t got = std::fread(head, 1, 2, file.get());
  if (got < 2 && std::ferror(file.get())) throw EInOutError("I/O error " + std::to_string(LastError()));
  return got == 2 && (head[0] & kEntryBit) && (head[0] & kPrefixMask) == 0 && IsLetter(static_cast<char>(head[1]));
}

// A coded file: every line one entry, taken as it stands, after a check that
// the letter index and the lookups can take it. The lines are split as a
// string list splits them (CR, LF or CR LF; a NUL ends the text) and numbered
// from 1, empty ones included; empty lines are skipped.
//
// The file is read a piece at a time and each line checked as it comes, so a
// damaged file is refused at its first bad line without the rest being read.
TStringList LoadCodedEntries(const std::string& name) {
  FilePtr file = OpenDictionaryFile(name);
  if (!file) throw EStreamError(CannotOpenFileMessage(name, LastError()));

  TStringList entries;
  // The entries are the file's bytes less its line breaks: room for them all
  // at once, taken by the system only as it is filled.
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    entries.Reserve(0, static_cast<std::size_t>(st.st_size));
  // The word above, decoded as the check goes: its bytes and its length.
  std::vector<char> prev(64);
  std::size_t prevLength = 0;
  int32_t lineNumber = 0;
  const auto take = [&](std::string_view entry) {
    ++lineNumber;
    if (entry.empty()) return;
    const auto damaged = [&] {
      throw EDicFileDamaged("Dictionary file " + name + " is damaged at line " + std::to_string(lineNumber));
    };
    const auto header = static_cast<unsigned char>(entry[0]);
    const std::size_t prefix = header & kPrefixMask;
    const std::string_view suffix = entry.substr(1);
    if (!(header & kEntryBit) || prefix > prevLength || (prefix == 0 && (suffix.empty() || !IsLetter(suffix[0]))))
      damaged();
    // The word and the one above share their first prefix bytes, so their
    // order is that of what follows; in a sorted file the first byte after
    // the shared part nearly always decides.
    const std::size_t rest = prevLength - prefix;
    const std::size_t common = std::min(rest, suffix.size());
    std::size_t k = 0;
    while (k < common && suffix[k] == prev[prefix + k]) ++k;
    if (k < common ? static_cast<unsigned char>(suffix[k]) < static_cast<unsigned char>(prev[prefix + k])
                   : suffix.size() < rest)
      damaged();
    if (prefix + suffix.size() > prev.size()) prev.resize(2 * (prefix + suffix.size()));
    std::copy(suffix.begin(), suffix.end(), prev.begin() + static_cast<std::ptrdiff_t>(prefix));
    prevLength = prefix + suffix.size();
    entries.Add(entry);
  };

  std::string line;      // the bytes of a line not yet ended
  bool afterCr = false;  // the last piece ended a line at a CR, which an LF may complete
  bool atNul = false;
  std::vector<char> chunk(kReadChunk);
  errno = 0;
  std::size_t got;
  while (!atNul && (got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    std::string_view piece(chunk.data(), got);
    if (const std::size_t nul = piece.find('\0'); nul != piece.npos) {
      piece = piece.substr(0, nul);
      atNul = true;
    }
    std::size_t start = 0;
    if (afterCr && !piece.empty() && piece[0] == '\n') start = 1;
    afterCr = false;
    for (std::size_t i = start; i < piece.size(); ++i) {
      const char c = piece[i];
      if (c != '\r' && c != '\n') continue;
      if (line.empty()) {
        take(piece.substr(start, i - start));
      } else {
        line.append(piece.substr(start, i - start));
        take(line);
        line.clear();
      }
      if (c == '\r') {
        if (i + 1 < piece.size()) {
          if (piece[i + 1] == '\n') ++i;
        } else {
          afterCr = true;
        }
      }
      start = i + 1;
    }
    line.append(piece.substr(start));
  }
  if (std::ferror(file.get())) throw EStreamError("Stream read error");
  if (!line.empty()) take(line);
  entries.Shrink();
  return entries;
}

// A word of a plain file: where it starts in the cleaned text (it runs on to
// the next byte that is no letter), and its first eight bytes as one number
// (a shorter word padded with zeros, which no letter equals, so the numbers
// order as the bytes do), kept as two halves to keep the record at twelve
// bytes. Sorting by the number first spares most byte-by-byte comparisons.
struct TPlainWord {
  uint32_t KeyHigh;
  uint32_t KeyLow;
  uint32_t Begin;

  uint64_t Key() const { return (static_cast<uint64_t>(KeyHigh) << 32) | KeyLow; }
};

std::string_view WordAt(std::string_view text, uint32_t begin) {
  std::size_t end = begin;
  while (end < text.size() && IsLetter(text[end])) ++end;
  return text.substr(begin, end - begin);
}

void SortWords(std::vector<TPlainWord>& words, std::string_view text) {
  std::sort(words.begin(), words.end(), [text](const TPlainWord& a, const TPlainWord& b) {
    if (a.Key() != b.Key()) return a.Key() < b.Key();
    // Equal keys: both words share their first eight bytes, or are equal.
    const std::string_view wa = WordAt(text, a.Begin), wb = WordAt(text, b.Begin);
    return wa.size() > 8 && wb.size() > 8 ? wa.substr(8) < wb.substr(8) : wa.size() < wb.size();
  });
}

// A plain file: every run of a to z, after A to Z have been lowered, is a
// word; sorted, repeats dropped, front-coded.
//
// Lines end at LF or CR LF; a CR not followed by LF is dropped and the line
// goes on. Ctrl-Z at the start of a line ends the file; inside a line it
// ends that line. The text is cleaned in place into lower-case letters and
// blanks, so the words are views into it.
TStringList LoadPlainEntries(const std::string& name) {
  FilePtr file = OpenDictionaryFile(name);
  if (!file) throw EInOutError(InOutErrorMessage(LastError()));
  std::string text;
  if (const int error = ReadAll(file.get(), text)) throw EInOutError("I/O error " + std::to_string(error));
  file.reset();

  std::size_t out = 0;
  bool lineStart = true;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && i + 1 < n && text[i + 1] == '\n')) {
      text[out++] = ' ';
      i += c == '\r' ? 2 : 1;
      lineStart = true;
    } else if (c == '\r') {
      ++i;
    } else if (c == kCtrlZ) {
      if (lineStart) break;
      while (i < n && text[i] != '\n') ++i;  // the LF (of LF or CR LF) ends the line
    } else {
      text[out++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : IsLetter(c) ? c : ' ';
      ++i;
      lineStart = false;
    }
  }
  text.resize(out);

  if (out > UINT32_MAX) throw EInOutError(InOutErrorMessage(EFBIG));
  std::vector<TPlainWord> words;
  for (std::size_t i = 0; i < out;) {
    if (!IsLetter(text[i])) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    uint64_t key = 0;
    for (; i < out && IsLetter(text[i]); ++i)
      if (i - begin < 8) key |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * (7 - (i - begin)));
    words.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), static_cast<uint32_t>(begin)});
  }
  SortWords(words, text);

  TStringList entries;
  entries.Reserve(words.size(), 0);
  std::string prevWord;  // no word is empty, so the first never equals it
  std::string word;
  for (const TPlainWord& w : words) {
    const std::string_view view = WordAt(text, w.Begin);
    if (view == prevWord) continue;  // a repeat, whatever its length
    word.assign(view);
    entries.Add(EncodeEntry(prevWord, word, false, false, false));
    prevWord.swap(word);
  }
  entries.Shrink();
  return entries;
}

}  // namespace

void TDic::LoadDicFile(const std::string& fileName) {
  if (Loaded && Modified && QuerySave() == TModalResult::Cancel) return;
  std::string name = fileName;
  if (name.empty()) {
    if (!DicForm) EnsureDicForm();
    DicForm->OpenDialog1.Execute();  // a cancel leaves the last name confirmed
    name = DicForm->OpenDialog1.FileName;
  }
  // Only a regular file is a dictionary file: a folder, a device or a pipe
  // is reported as missing.
  if (!RegularFileExists(name)) {
    ShowMessage("Dictionary file " + name + " not found");
    return;
  }
  const bool coded = IsCodedFile(name);
  TBusyCursor busy;
  TStringList loaded = coded ? LoadCodedEntries(name) : LoadPlainEntries(name);
  Entries = std::move(loaded);
  BuildLetterIndex();
  Loaded = true;
  Modified = false;
  DicFileName = name;
}

void TDic::LoadLargeDic() {
  TIniFile ini(SettingsFileName());
  LargeDicFile = ini.ReadString("Files", "Large Dictionary", DicDir + "Full.Dic");
  // A file that exists but failed to load is asked about again, as a
  // missing one is: otherwise every press would meet the same error.
  if (!RegularFileExists(LargeDicFile) || LargeDicFile == unloadableLargeDic_) {
    if (!DicForm) EnsureDicForm();
    TOpenDialog& dialog = DicForm->OpenDialog1;
    dialog.Title = "Select Large dictionary";
    dialog.InitialDir = DicDir;
    if (dialog.Execute()) {
      LargeDicFile = dialog.FileName;
      ini.WriteString("Files", "Large Dictionary", LargeDicFile);
    }
  }
  unloadableLargeDic_.clear();
  try {
    LoadDicFile(LargeDicFile);
  } catch (...) {
    unloadableLargeDic_ = LargeDicFile;
    throw;
  }
}

TModalResult TDic::QuerySave() {
  const TModalResult answer = Confirm("Save " + DicFileName + "?", TConfirmButtons::YesNoCancel);
  if (answer == TModalResult::Yes) SaveDicFile(DicFileName);
  return answer;
}

void TDic::ForEachPlainWord(const std::function<void(std::string_view)>& take) {
  std::string word;
  bool mark = false;
  if (MaxWordLen > 255) {
    // The walk's length bounds are bytes and would lose the longer words:
    // every entry's word in list order instead.
    for (int32_t i = 0; i < Entries.Count(); ++i) {
      const std::string_view entry = Entries[i];
      word = entry.empty() ? std::string() : DecodeEntry(word, entry, mark, mark, mark);
      if (!word.empty()) take(word);
    }
    return;
  }
  SetRange('a', 1, 'z', static_cast<uint8_t>(MaxWordLen));
  while (GetNextWord(word, mark, mark, mark)) take(word);
}

void TDic::SaveDicFile(const std::string& fileName) {
  if (FileExists(fileName) && Confirm("Overwrite " + fileName + "?", TConfirmButtons::YesNo) != TModalResult::Yes)
    return;
  TAtomicFile file(fileName);
  TAtomicFile::TCommitStep step;
  if (AsciiLowerCase(ExtractFileExt(fileName)) == ".txt") {
    // Plain text: one word a line, in the dictionary's order.
    if (const int error = file.Create()) throw EInOutError(InOutErrorMessage(error));
    std::string buffer;
    const auto flush = [&] {
      if (const int error = file.Write(buffer)) throw EInOutError("I/O error " + std::to_string(error));
      buffer.clear();
    };
    const auto put = [&](std::string_view word) {
      buffer.append(word);
      buffer.append("\r\n");
      if (buffer.size() >= (1u << 16)) flush();
    };
    ForEachPlainWord(put);
    flush();
    if (const int error = file.Commit(step))
      throw EInOutError(step == TAtomicFile::TCommitStep::Rename ? InOutErrorMessage(error)
                                                                 : "I/O error " + std::to_string(error));
  } else {
    // Coded: every entry as it stands, each followed by CR LF, as one block.
    if (const int error = file.Create()) throw EStreamError(CannotCreateFileMessage(fileName, error));
    if (file.Write(Entries.Text()) != 0) throw EStreamError("Stream write error");
    if (const int error = file.Commit(step))
      throw EStreamError(step == TAtomicFile::TCommitStep::Rename ? CannotCreateFileMessage(fileName, error)
                                                                  : "Stream write error");
  }
  Modified = false;
}
