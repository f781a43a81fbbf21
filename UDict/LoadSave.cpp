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
#include "UDict/LetterIndex.h"
#include "UDict/LoadSupport.h"
#include "UDict/UDict.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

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

}  // namespace

[[noreturn]] void Damaged(const std::string& name, int64_t line) {
  throw EDicFileDamaged("Dictionary file " + name + " is damaged at line " + std::to_string(line));
}

[[noreturn]] void TooManyEntries(const std::string& name) {
  throw EDicFileTooLarge("Dictionary file " + name + " holds more than " + std::to_string(TStringList::MaxCount()) +
                         " entries");
}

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
  // A read that fails, however many bytes it brought, fails the load: the
  // loads take a piece shorter than asked for the end of the file.
  if (const int error = file.Read(buffer.data(), buffer.size(), got); error != 0)
    throw EInOutError("I/O error " + std::to_string(error));
  const TDicFormat format = FormatOf(std::string_view(buffer.data(), got));
  TBusyCursor busy;
  // The coded load gathers the letter index as it checks the entries; the
  // plain one makes its entries in an order of its own, indexed after.
  const bool coded = format == TDicFormat::Coded;
  TLetterIndex index;
  TStringList loaded = coded ? LoadCodedEntries(name, file, buffer, got, index)
                             : LoadPlainEntries(name, file, buffer, got, format == TDicFormat::PlainIfTextFirst);
  file.Close();
  Entries = std::move(loaded);
  if (coded) SetLetterIndex(index);
  else BuildLetterIndex();
  checkedEntries_ = coded ? Entries.Version() : 0;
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
      if (Confirm("Overwrite " + fileName + "?", TConfirmButtons::YesNo, TQuestionKind::Overwrite) != TModalResult::Yes)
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
