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
#include <random>
#include <thread>
#include <vector>

#include "UDict/EntryFormat.h"
#include "UDict/LoadSupport.h"
#include "UDict/UDict.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

constexpr char kCtrlZ = 26;

bool IsLetter(char c) { return static_cast<unsigned char>(c - 'a') < 26; }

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

// A word of a plain file: where it starts in the text of distinct words (it
// runs on to the next byte that is no letter), and its first eight bytes as
// one number (a shorter word padded with zeros, which no letter equals, so
// the numbers order as the bytes do), kept as two halves to keep the record at
// twelve bytes. Sorting by the number first spares most byte-by-byte
// comparisons.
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

// Sorts [begin, end) by less. A list is most often sorted already, but for
// the odd word out of place (a word after a hyphen, a capital's words before
// the small ones): the stretches that are in order are merged, a pair at a
// time, as long as there are few of them; otherwise a plain sort.
template <typename TLess>
void SortMostlySorted(std::vector<TPlainWord>::iterator begin, std::vector<TPlainWord>::iterator end, TLess less) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 1; i < n; ++i) {
    if (less(begin[static_cast<std::ptrdiff_t>(i)], begin[static_cast<std::ptrdiff_t>(i - 1)])) bounds.push_back(i);
    if (bounds.size() > n / 64 + 1) {
      std::sort(begin, end, less);
      return;
    }
  }
  bounds.push_back(n);
  const auto at = [&](std::size_t i) { return begin + static_cast<std::ptrdiff_t>(i); };
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t j = 0; j + 1 < bounds.size(); j += 2) {
      if (j + 2 < bounds.size()) {
        std::inplace_merge(at(bounds[j]), at(bounds[j + 1]), at(bounds[j + 2]), less);
        merged.push_back(bounds[j + 2]);
      } else {
        merged.push_back(bounds[j + 1]);
      }
    }
    bounds.swap(merged);
  }
}

// Orders the words as their bytes order. The first letter orders first, so
// a long list's words are dealt out by it and each letter's words sorted
// apart, on a few threads.
void SortWords(std::vector<TPlainWord>& words, std::string_view text) {
  const auto less = [text](const TPlainWord& a, const TPlainWord& b) {
    if (a.Key() != b.Key()) return a.Key() < b.Key();
    // Equal keys: both words share their first eight bytes, or are equal.
    const std::string_view wa = WordAt(text, a.Begin), wb = WordAt(text, b.Begin);
    return wa.size() > 8 && wb.size() > 8 ? wa.substr(8) < wb.substr(8) : wa.size() < wb.size();
  };
  constexpr std::size_t kParallelFrom = 50000;
  const auto letterOf = [](const TPlainWord& w) { return static_cast<std::size_t>(w.KeyHigh >> 24) - 'a'; };
  const bool letters = std::all_of(words.begin(), words.end(), [&](const TPlainWord& w) { return letterOf(w) < 26; });
  if (words.size() < kParallelFrom || !letters) {
    SortMostlySorted(words.begin(), words.end(), less);
    return;
  }
  std::array<std::size_t, 27> starts{};
  for (const TPlainWord& w : words) ++starts[letterOf(w) + 1];
  for (std::size_t l = 1; l < starts.size(); ++l) starts[l] += starts[l - 1];
  std::vector<TPlainWord> dealt(words.size());
  {
    std::array<std::size_t, 27> next = starts;
    for (const TPlainWord& w : words) dealt[next[letterOf(w)]++] = w;
  }
  std::atomic<int> nextLetter{0};
  const auto work = [&] {
    for (int l; (l = nextLetter++) < 26;)
      SortMostlySorted(dealt.begin() + static_cast<std::ptrdiff_t>(starts[l]),
                       dealt.begin() + static_cast<std::ptrdiff_t>(starts[l + 1]), less);
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++t) threads.emplace_back(work);
    work();
  }
  words.swap(dealt);
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The distinct words of a plain file, gathered as the file is read: each
// word's bytes stand once in one text, each followed by a blank, and a hash
// table finds a word met before, so that a repeat costs a look-up and no
// memory. What a load holds thus follows the words it keeps, not the words it
// reads.
class TPlainWordSet {
 public:
  explicit TPlainWordSet(const std::string& name) : name_(name), seed_(Seed()), slots_(kFirstSlots) {}

  // A word's place in the piece of text that a batch is taken from.
  struct TSpan {
    std::size_t Begin;
    std::size_t Length;
  };

  // Adds a word of the letters a to z, unless it is there already.
  void Add(std::string_view word) {
    const uint64_t key = KeyOf(word);
    Place(word, key, HashOf(word, key));
  }

  // Adds the words of a batch, each as Add would and in the same order. The
  // hashes come first, so that the slot of a word a few places ahead is
  // already on its way from memory while a word is placed: in a table too
  // large for the cache, that wait is most of a word's cost.
  void AddAll(const char* text, const std::vector<TSpan>& spans) {
    const std::size_t n = spans.size();
    keys_.resize(n);
    hashes_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view word(text + spans[i].Begin, spans[i].Length);
      keys_[i] = KeyOf(word);
      hashes_[i] = HashOf(word, keys_[i]);
    }
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&slots_[(hashes_[i + kAhead] >> 32) & (slots_.size() - 1)]);
      Place(std::string_view(text + spans[i].Begin, spans[i].Length), keys_[i], hashes_[i]);
    }
  }

  // Lets go of the table once every word is in, before the words are sorted
  // and coded.
  void DropTable() {
    std::vector<uint64_t>().swap(slots_);
    std::vector<uint64_t>().swap(keys_);
    std::vector<uint64_t>().swap(hashes_);
  }

  std::vector<TPlainWord>& Words() { return words_; }
  std::string_view Text() const { return text_; }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;
  const std::string& name_;
  // A new seed for every load, so that no file can be made whose words all
  // fall on one slot and slow the load to a crawl.
  const uint64_t seed_;
  std::string text_;               // every distinct word, each followed by a blank
  std::vector<TPlainWord> words_;  // in the order met
  // Open addressing: the high half of a word's hash, and its place in words_
  // counted from 1; 0 for an empty slot. At most half the slots are taken.
  std::vector<uint64_t> slots_;

  std::vector<uint64_t> keys_, hashes_;  // a batch's, kept for the next

  // A word's first eight bytes as one number, the first byte highest.
  static uint64_t KeyOf(std::string_view word) {
    uint64_t key = 0;
    const std::size_t head = std::min<std::size_t>(word.size(), 8);
    for (std::size_t i = 0; i < head; ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(word[i])) << (56 - 8 * i);
    return key;
  }

  uint64_t HashOf(std::string_view word, uint64_t key) const {
    uint64_t hash = Mix(key ^ seed_);
    if (word.size() >= 8) {
      // Words that share their first eight bytes differ in what follows, or
      // in their length.
      uint64_t rest = word.size();
      for (std::size_t i = 8; i < word.size(); ++i) rest = (rest ^ static_cast<unsigned char>(word[i])) * 0x100000001b3ULL;
      hash = Mix(hash ^ rest);
    }
    return hash;
  }

  void Place(std::string_view word, uint64_t key, uint64_t hash) {
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
      const uint64_t slot = slots_[at];
      if (slot == 0) {
        Insert(word, key, tag, at);
        return;
      }
      if (static_cast<uint32_t>(slot >> 32) != tag) continue;
      const TPlainWord& met = words_[static_cast<uint32_t>(slot) - 1];
      // A key with its last byte zero is a whole word of under eight letters.
      if (met.Key() == key && (word.size() < 8 || WordAt(text_, met.Begin) == word)) return;
    }
  }

  uint64_t Seed() const {
    try {
      std::random_device device;
      return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
      // No source of randomness: where this object lives varies enough.
      return Mix(reinterpret_cast<std::uintptr_t>(this));
    }
  }

  void Insert(std::string_view word, uint64_t key, uint32_t tag, std::size_t at) {
    if (text_.size() + word.size() + 1 > UINT32_MAX) throw EInOutError(InOutErrorMessage(EFBIG));
    if (static_cast<int64_t>(words_.size()) >= TStringList::MaxCount()) TooManyEntries(name_);
    const auto begin = static_cast<uint32_t>(text_.size());
    text_.append(word);
    text_ += ' ';
    words_.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), begin});
    slots_[at] = (static_cast<uint64_t>(tag) << 32) | words_.size();
    if (2 * words_.size() > slots_.size()) Grow();
  }

  void Grow() {
    std::vector<uint64_t> larger(slots_.size() * 2);
    const std::size_t mask = larger.size() - 1;
    for (const uint64_t slot : slots_) {
      if (slot == 0) continue;
      std::size_t at = static_cast<uint32_t>(slot >> 32) & mask;
      while (larger[at] != 0) at = (at + 1) & mask;
      larger[at] = slot;
    }
    slots_.swap(larger);
  }
};

// What each byte of a plain file is: a letter (its lower case), a byte that
// separates words, a line break, a CR (dropped) or Ctrl-Z.
enum : unsigned char { kSeparator = 0, kLineFeed = 1, kReturn = 2, kEndMark = 3 };
constexpr std::array<unsigned char, 256> kPlainBytes = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
  table['\n'] = kLineFeed;
  table['\r'] = kReturn;
  table[static_cast<unsigned char>(kCtrlZ)] = kEndMark;
  return table;
}();

// Whether a byte may stand in a line of text: any but the control bytes,
// TAB excepted.
bool IsTextByte(unsigned char c) { return (c >= 32 && c != 127) || c == '\t'; }

// A plain file is text: decoded as a passage is (TTextFileDecoder: UTF-16
// after its byte-order mark, otherwise UTF-8 a character at a time, a stray
// byte taken as its Windows-1252 character), its accented letters and
// ligatures brought to a to z (AppendPlainLetters); then every run of a to z,
// after A to Z have been lowered, is a word; sorted, repeats dropped,
// front-coded. ASCII reads as it stands.
//
// Lines end at LF or CR LF; a CR not followed by LF is dropped and the line
// goes on. Ctrl-Z at the start of a line ends the file; inside a line it
// ends that line.
//
// The file is read a piece at a time, starting with the piece that the format
// test read. Each piece is decoded after the letters of a word that the piece
// before cut short, cleaned in place into lower-case letters, and each word
// goes into the set of distinct words as soon as it ends; the letters of a
// word that the piece cuts short move to the text's start to await the rest.
// With textFirst, the first line must hold no control byte but TAB, or the
// file is refused as damaged at line 1 (the line as decoded, so that UTF-16
// is text).
TStringList LoadPlainEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             bool textFirst) {
  TPlainWordSet set(name);
  TTextFileDecoder decoder;
  std::string decoded;
  std::string piece;      // the letters of a word not yet ended, then the piece's text
  std::size_t open = 0;  // how many such letters
  bool lineStart = true;
  bool skipping = false;  // after Ctrl-Z inside a line, up to the line's end
  bool ended = false;
  std::vector<TPlainWordSet::TSpan> spans;  // the piece's words, added once it is read
  for (bool last = false; !last && !ended;) {
    const std::string_view read(buffer.data(), got);
    piece.resize(open);
    if (got > 0 && decoder.TakesAsciiAsItStands() && AsciiSpan(read) == got) {
      // ASCII, which decodes and folds to itself.
      piece.append(read);
    } else {
      decoded.clear();
      if (got > 0) {
        decoder.Feed(read, decoded);
      } else {
        decoder.Finish(decoded);
        last = true;
      }
      AppendPlainLetters(decoded, piece);
    }
    char* const p = piece.data();
    const std::size_t end = piece.size();
    if (textFirst) {
      for (std::size_t i = open; i < end && textFirst; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '\r' || c == '\n')
          textFirst = false;
        else if (!IsTextByte(c))
          Damaged(name, 1);
      }
    }
    // The word under way runs from wordStart to out; letters are written at
    // out, which never passes the byte being read.
    std::size_t wordStart = 0, out = open;
    for (std::size_t i = open; i < end; ++i) {
      if (skipping) {
        const void* lf = std::memchr(p + i, '\n', end - i);
        if (!lf) break;
        i = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        skipping = false;
      }
      const unsigned char kind = kPlainBytes[static_cast<unsigned char>(p[i])];
      if (kind > kEndMark) {
        p[out++] = static_cast<char>(kind);
        lineStart = false;
        continue;
      }
      if (kind == kReturn) continue;
      if (out > wordStart)
        spans.push_back({wordStart, out - wordStart});
      wordStart = out = i + 1;
      if (kind == kLineFeed) {
        lineStart = true;
      } else if (kind == kEndMark) {
        if (lineStart) {
          ended = true;
          break;
        }
        skipping = true;
      } else {
        lineStart = false;
      }
    }
    set.AddAll(p, spans);
    spans.clear();
    if (ended) break;
    open = out - wordStart;
    if (open > 0 && wordStart > 0) std::memmove(p, p + wordStart, open);
    if (last) break;
    if (buffer.size() < kReadChunk) buffer.resize(kReadChunk);
    if (const int error = file.Read(buffer.data(), kReadChunk, got))
      throw EInOutError("I/O error " + std::to_string(error));
  }
  if (!ended && open > 0) set.Add(std::string_view(piece.data(), open));

  set.DropTable();
  std::vector<TPlainWord>& words = set.Words();
  const std::string_view text = set.Text();
  SortWords(words, text);
  // An entry is never longer than its word and the blank after it, so the
  // text of distinct words is room enough for them all.
  TStringList::TBytes bytes(text.size());
  TStringList::TEnds ends(words.size());
  char* out = bytes.data();
  std::string_view prevWord;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = WordAt(text, words[i].Begin);
    out = WriteEntry(prevWord, word, false, false, false, out);
    ends[i] = static_cast<uint32_t>(out - bytes.data());
    prevWord = word;
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  TStringList entries;
  entries.Adopt(std::move(bytes), std::move(ends));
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
