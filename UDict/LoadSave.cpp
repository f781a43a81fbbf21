// Loading a dictionary from a coded or a plain file, and saving it in either
// form.
//
// A load gathers the new entries apart and puts them in place only once the
// whole file has been read (and, for a coded file, checked), so a load that
// fails leaves the dictionary exactly as it was. A save writes a new file and
// renames it over the old one only when every byte is written.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "UDict/EntryFormat.h"
#include "UDict/PlainLoad.h"
#include "UDict/UDict.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

#ifdef TARNWISE_FUZZ_SMALL_READS
// The fuzz build reads dictionary files in small pieces, so that its short
// inputs put line breaks, NUL bytes and words at the ends of pieces.
constexpr std::size_t kReadChunk = 7;
#else
constexpr std::size_t kReadChunk = 1 << 16;
#endif

bool IsLetter(char c) { return static_cast<unsigned char>(c - 'a') < 26; }

[[noreturn]] void Damaged(const std::string& name, int64_t line) {
  throw EDicFileDamaged("Dictionary file " + name + " is damaged at line " + std::to_string(line));
}

[[noreturn]] void TooManyEntries(const std::string& name) {
  throw EDicFileTooLarge("Dictionary file " + name + " holds more than " + std::to_string(TStringList::MaxCount()) +
                         " entries");
}

// What the format test makes of a file's first bytes.
enum class TDicFormat {
  Coded,
  Plain,
  // Plain, provided that the first line is text; a file that begins with a
  // byte of 128 or more and is no coded file.
  PlainIfTextFirst,
};

// The format test. A coded file's first entry has prefix count 0 and a word
// that begins with a letter, so its first two bytes are a header byte with
// no prefix and one of a to z. A file that begins otherwise with a byte of
// 128 or more may be text (a byte-order mark, an accented letter) or a coded
// file whose first entry is damaged; the plain load tells them apart by the
// first line. Anything else (an empty first line among it) is plain text.
TDicFormat FormatOf(std::string_view head) {
  if (head.empty()) return TDicFormat::Plain;
  const auto first = static_cast<unsigned char>(head[0]);
  if (!IsEntryHeader(first)) return TDicFormat::Plain;
  if (head.size() >= 2 && EntryPrefix(first) == 0 && IsLetter(head[1])) return TDicFormat::Coded;
  return TDicFormat::PlainIfTextFirst;
}

// Checks the lines of a coded file one at a time, as they come: each must be
// an entry that the letter index and the lookups can take (a header byte,
// then letters a to z only), and its word must not sort before the word
// above. Lines are numbered from 1, empty ones included; an empty line is no
// entry and is skipped.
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
    if (!IsEntryHeader(header) || prefix > prevLength_ || (prefix == 0 && suffix.empty())) Damaged(name_, lineNumber_);
    for (const char c : suffix)
      if (!IsLetter(c)) Damaged(name_, lineNumber_);
    if (SortsBeforePrevious(prefix, suffix)) Damaged(name_, lineNumber_);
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
  int64_t lineNumber_ = 0;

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
// LF or CR LF). A NUL byte, which no entry holds, is damage like any other
// byte outside an entry, not the end of the text: a file cut short by it
// would load as a smaller dictionary.
//
// The file is read a piece at a time, starting with the piece that the format
// test read, and each line checked as it comes, so a damaged file is refused
// at its first bad line without the rest being read.
TStringList LoadCodedEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer,
                             std::size_t got) {
  TStringList entries;
  // The entries are the file's bytes less its line breaks: room for them all
  // at once, taken by the system only as it is filled.
  entries.Reserve(0, file.SizeHint());
  const int64_t maxCount = TStringList::MaxCount();
  TCodedFileCheck check(name);
  const auto take = [&](std::string_view line) {
    if (!check.Take(line)) return;
    if (entries.Count() >= maxCount) TooManyEntries(name);
    entries.Add(line);
  };
  TLineSplitter splitter(false);
  while (got > 0) {
    splitter.Feed(std::string_view(buffer.data(), got), take);
    if (file.Read(buffer.data(), buffer.size(), got) != 0) throw EStreamError("Stream read error");
  }
  splitter.Finish(take);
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
  // The file is opened once: the format test reads its first piece, and the
  // load goes on from there, so both see the same file even when another
  // takes its name meanwhile.
  TFileReader file;
  if (const int error = file.Open(name, TFileReader::TKind::RegularOnly)) throw EInOutError(InOutErrorMessage(error));
  std::vector<char> buffer(kReadChunk);
  std::size_t got = 0;
  // A read that fails after two bytes leaves the rest to the load, which
  // fails in its own words.
  if (const int error = file.Read(buffer.data(), buffer.size(), got); error != 0 && got < 2)
    throw EInOutError("I/O error " + std::to_string(error));
  const TDicFormat format = FormatOf(std::string_view(buffer.data(), got));
  TBusyCursor busy;
  TStringList loaded = format == TDicFormat::Coded
                           ? LoadCodedEntries(name, file, buffer, got)
                           : LoadPlainEntries(name, file, buffer, got, format == TDicFormat::PlainIfTextFirst);
  file.Close();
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
    for (int64_t i = 0; i < Entries.Count(); ++i) {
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
