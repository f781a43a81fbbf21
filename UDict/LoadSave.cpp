// Loading a dictionary from a coded or a plain file, and saving it in either
// form.
//
// A load gathers the new entries apart and puts them in place only once the
// whole file has been read (and, for a coded file, checked), so a load that
// fails leaves the dictionary exactly as it was. A save writes a new file and
// renames it over the old one only when every byte is written.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "UDict/EntryFormat.h"
#include "UDict/UDict.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

constexpr char kCtrlZ = 26;
#ifdef TARNWISE_FUZZ_SMALL_READS
// The fuzz build reads coded files in small pieces, so that its short inputs
// put line breaks and NUL bytes at the ends of pieces.
constexpr std::size_t kReadChunk = 7;
#else
constexpr std::size_t kReadChunk = 1 << 16;
#endif

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Opens a dictionary file, a regular file only; 0 or the errno value.
int OpenDictionaryFile(TFileReader& file, const std::string& name) {
  return file.Open(name, TFileReader::TKind::RegularOnly);
}

// The format test. A coded file's first entry has prefix count 0 and a word
// that begins with a letter, so its first two bytes are a header byte with
// no prefix and one of a to z. Anything else (an empty first line, a
// byte-order mark, an accented letter) is plain text.
bool IsCodedFile(const std::string& name) {
  TFileReader file;
  if (const int error = OpenDictionaryFile(file, name)) throw EInOutError(InOutErrorMessage(error));
  char head[2] = {0, 0};
  std::size_t got = 0;
  if (const int error = file.Read(head, 2, got); error != 0 && got < 2)
    throw EInOutError("I/O error " + std::to_string(error));
  return got == 2 && IsEntryHeader(static_cast<unsigned char>(head[0])) &&
         EntryPrefix(static_cast<unsigned char>(head[0])) == 0 && IsLetter(head[1]);
}

// Checks the lines of a coded file one at a time, as they come: each must be
// an entry that the letter index and the lookups can take, and its word must
// not sort before the word above. Lines are numbered from 1, empty ones
// included; an empty line is no entry and is skipped.
class TCodedFileCheck {
 public:
  explicit TCodedFileCheck(const std::string& name) : name_(name) {}

  // Whether line is an entry to keep; throws EDicFileDamaged at a bad one.
  bool Take(std::string_view line) {
    ++lineNumber_;
    if (line.empty()) return false;
    const auto header = static_cast<unsigned char>(line[0]);
    const std::size_t prefix = EntryPrefix(header);
    const std::string_view suffix = line.substr(1);
    if (!IsEntryHeader(header) || prefix > prevLength_ || (prefix == 0 && (suffix.empty() || !IsLetter(suffix[0]))))
      Damaged();
    if (SortsBeforePrevious(prefix, suffix)) Damaged();
    if (prefix + suffix.size() > prev_.size()) prev_.resize(2 * (prefix + suffix.size()));
    std::copy(suffix.begin(), suffix.end(), prev_.begin() + static_cast<std::ptrdiff_t>(prefix));
    prevLength_ = prefix + suffix.size();
    return true;
  }

 private:
  const std::string& name_;
  // The word above, decoded as the check goes: its bytes and its length.
  std::vector<char> prev_ = std::vector<char>(64);
  std::size_t prevLength_ = 0;
  int32_t lineNumber_ = 0;

  [[noreturn]] void Damaged() const {
    throw EDicFileDamaged("Dictionary file " + name_ + " is damaged at line " + std::to_string(lineNumber_));
  }

  // The word and the one above share their first prefix bytes, so their
  // order is that of what follows; in a sorted file the first byte after the
  // shared part nearly always decides.
  bool SortsBeforePrevious(std::size_t prefix, std::string_view suffix) const {
    const std::size_t rest = prevLength_ - prefix;
    const std::size_t common = std::min(rest, suffix.size());
    std::size_t k = 0;
    while (k < common && suffix[k] == prev_[prefix + k]) ++k;
    return k < common ? static_cast<unsigned char>(suffix[k]) < static_cast<unsigned char>(prev_[prefix + k])
                      : suffix.size() < rest;
  }
};

// A coded file: every line one entry, taken as it stands, after the check
// above. It reads what TDic::SaveDicFile writes (the entries of EncodeEntry,
// each followed by CR LF), and splits lines as a string list splits them (CR,
// LF or CR LF; a NUL ends the text).
//
// The file is read a piece at a time and each line checked as it comes, so a
// damaged file is refused at its first bad line without the rest being read.
TStringList LoadCodedEntries(const std::string& name) {
  TFileReader file;
  if (const int error = OpenDictionaryFile(file, name)) throw EStreamError(CannotOpenFileMessage(name, error));

  TStringList entries;
  // The entries are the file's bytes less its line breaks: room for them all
  // at once, taken by the system only as it is filled.
  entries.Reserve(0, file.SizeHint());
  TCodedFileCheck check(name);
  const auto take = [&](std::string_view line) {
    if (check.Take(line)) entries.Add(line);
  };
  TLineSplitter splitter;
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    std::size_t got = 0;
    if (file.Read(chunk.data(), chunk.size(), got) != 0) throw EStreamError("Stream read error");
    if (got == 0 || !splitter.Feed(std::string_view(chunk.data(), got), take)) break;
  }
  splitter.Finish(take);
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

// Orders words as their bytes order.
void SortWords(TPlainWord* begin, TPlainWord* end, std::string_view text) {
  std::sort(begin, end, [text](const TPlainWord& a, const TPlainWord& b) {
    if (a.Key() != b.Key()) return a.Key() < b.Key();
    // Equal keys: both words share their first eight bytes, or are equal.
    const std::string_view wa = WordAt(text, a.Begin), wb = WordAt(text, b.Begin);
    return wa.size() > 8 && wb.size() > 8 ? wa.substr(8) < wb.substr(8) : wa.size() < wb.size();
  });
}

// Appends the words of the cleaned text's bytes from to to, which begin and
// end at a blank or at the text's ends, to those of their first letter.
void ScanWords(std::string_view text, std::size_t from, std::size_t to,
               std::array<std::vector<TPlainWord>, 26>& byLetter) {
  for (std::size_t i = from; i < to;) {
    if (!IsLetter(text[i])) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    uint64_t key = 0;
    for (; i < to && IsLetter(text[i]); ++i)
      if (i - begin < 8) key |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * (7 - (i - begin)));
    byLetter[text[begin] - 'a'].push_back(
        {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), static_cast<uint32_t>(begin)});
  }
}

// The words of the cleaned text (letters and blanks) in the order of their
// bytes. The first letter orders first, so a long text is cut at blanks into
// stretches whose words a few threads deal out by first letter side by side;
// then each letter's words are gathered and sorted apart.
std::vector<TPlainWord> SortedWords(std::string_view text) {
  constexpr std::size_t kParallelFrom = 1 << 20;
  const unsigned threads = text.size() < kParallelFrom ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::array<std::vector<TPlainWord>, 26>> stretches(threads);
  {
    std::vector<std::jthread> workers;
    std::size_t from = 0;
    for (unsigned t = 0; t < threads; ++t) {
      std::size_t to = t + 1 == threads ? text.size() : std::max(from, text.size() / threads * (t + 1));
      while (to < text.size() && IsLetter(text[to])) ++to;
      if (t + 1 == threads)
        ScanWords(text, from, to, stretches[t]);
      else
        workers.emplace_back(ScanWords, text, from, to, std::ref(stretches[t]));
      from = to;
    }
  }
  std::array<std::size_t, 27> starts{};
  for (const auto& stretch : stretches)
    for (int l = 0; l < 26; ++l) starts[l + 1] += stretch[l].size();
  for (int l = 0; l < 26; ++l) starts[l + 1] += starts[l];
  std::vector<TPlainWord> words(starts[26]);
  std::atomic<int> nextLetter{0};
  const auto gather = [&] {
    for (int l; (l = nextLetter++) < 26;) {
      TPlainWord* at = words.data() + starts[l];
      for (auto& stretch : stretches) {
        at = std::copy(stretch[l].begin(), stretch[l].end(), at);
        std::vector<TPlainWord>().swap(stretch[l]);
      }
      SortWords(words.data() + starts[l], at, text);
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(gather);
    gather();
  }
  return words;
}

// A plain file: every run of a to z, after A to Z have been lowered, is a
// word; sorted, repeats dropped, front-coded.
//
// Lines end at LF or CR LF; a CR not followed by LF is dropped and the line
// goes on. Ctrl-Z at the start of a line ends the file; inside a line it
// ends that line. The text is cleaned in place into lower-case letters and
// blanks, so the words are views into it.
TStringList LoadPlainEntries(const std::string& name) {
  std::string text;
  {
    TFileReader file;
    if (const int error = OpenDictionaryFile(file, name)) throw EInOutError(InOutErrorMessage(error));
    if (const int error = file.ReadAll(text)) throw EInOutError("I/O error " + std::to_string(error));
  }

  std::size_t out = 0;
  bool lineStart = true;
  const std::size_t n = text.size();
  if (std::memchr(text.data(), '\r', n) == nullptr && std::memchr(text.data(), kCtrlZ, n) == nullptr) {
    // No CR and no Ctrl-Z: each byte becomes its letter or a blank where it
    // stands.
    static const std::array<char, 256> kClean = [] {
      std::array<char, 256> clean{};
      for (int b = 0; b < 256; ++b)
        clean[b] = b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : IsLetter(static_cast<char>(b)) ? static_cast<char>(b) : ' ';
      return clean;
    }();
    for (char& c : text) c = kClean[static_cast<unsigned char>(c)];
    out = n;
  }
  for (std::size_t i = out; i < n;) {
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
  const std::vector<TPlainWord> words = SortedWords(text);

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
  LargeDicFile = ini.ReadPath("Files", "Large Dictionary", DicDir + "Full.Dic");
  // A file that exists but failed to load is asked about again, as a
  // missing one is: otherwise every press would meet the same error.
  if (!RegularFileExists(LargeDicFile) || LargeDicFile == unloadableLargeDic_) {
    if (!DicForm) EnsureDicForm();
    TOpenDialog& dialog = DicForm->OpenDialog1;
    dialog.Title = "Select Large dictionary";
    dialog.InitialDir = DicDir;
    if (dialog.Execute()) {
      LargeDicFile = dialog.FileName;
      // The user's own settings folder may not exist yet; a failure to make
      // it shows as the write's own failure.
      ForceDirectories(ExtractFilePath(SettingsFileName()));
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
  const TModalResult answer =
      Confirm("Save " + DicFileName + "?", TConfirmButtons::YesNoCancel, TQuestionKind::SaveChanges);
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
      DecodeEntryInPlace(word, Entries[i]);
      if (!word.empty()) take(word);
    }
    return;
  }
  SetRange('a', 1, 'z', static_cast<uint8_t>(MaxWordLen));
  while (GetNextWord(word, mark, mark, mark)) take(word);
}

void TDic::SaveDicFile(const std::string& fileName) {
  // A file that stands there now is replaced only on Yes; a name that is free
  // now is taken only if it is still free when the new file is put there.
  const bool replace = FileExists(fileName);
  if (replace &&
      Confirm("Overwrite " + fileName + "?", TConfirmButtons::YesNo, TQuestionKind::Overwrite) != TModalResult::Yes)
    return;
  TAtomicFile file(fileName);
  TAtomicFile::TCommitStep step;
  // Puts the new file in place; false when a file that came meanwhile is
  // not to be overwritten.
  const auto commit = [&](int& error) {
    error = file.Commit(step, replace);
    if (error == EEXIST && step == TAtomicFile::TCommitStep::Rename && !replace) {
      if (Confirm("Overwrite " + fileName + "?", TConfirmButtons::YesNo, TQuestionKind::Overwrite) !=
          TModalResult::Yes)
        return false;
      error = file.Commit(step, true);
    }
    return true;
  };
  int error = 0;
  if (AsciiLowerCase(ExtractFileExt(fileName)) == ".txt") {
    // Plain text: one word a line, in the dictionary's order.
    if ((error = file.Create())) throw EInOutError(InOutErrorMessage(error));
    std::string buffer;
    const auto flush = [&] {
      if (const int failed = file.Write(buffer)) throw EInOutError("I/O error " + std::to_string(failed));
      buffer.clear();
    };
    const auto put = [&](std::string_view word) {
      buffer.append(word);
      buffer.append("\r\n");
      if (buffer.size() >= (1u << 16)) flush();
    };
    ForEachPlainWord(put);
    flush();
    if (!commit(error)) return;
    if (error)
      throw EInOutError(step == TAtomicFile::TCommitStep::Rename ? InOutErrorMessage(error)
                                                                 : "I/O error " + std::to_string(error));
  } else {
    // Coded: every entry as it stands, each followed by CR LF, as one block.
    if ((error = file.Create())) throw EStreamError(CannotCreateFileMessage(fileName, error));
    if (file.Write(Entries.Text()) != 0) throw EStreamError("Stream write error");
    if (!commit(error)) return;
    if (error)
      throw EStreamError(step == TAtomicFile::TCommitStep::Rename ? CannotCreateFileMessage(fileName, error)
                                                                  : "Stream write error");
  }
  Modified = false;
}
