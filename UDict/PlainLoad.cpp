// The load of a plain word list.
//
// A plain file is text: decoded as a passage is (TTextFileDecoder: UTF-16
// after its byte-order mark, otherwise UTF-8 a character at a time, a stray
// byte taken as its Windows-1252 character), its accented letters and
// ligatures brought to a to z (AppendPlainLetters); then every run of a to z,
// after A to Z have been lowered, is a word; sorted, repeats dropped,
// front-coded. ASCII reads as it stands.
//
// Lines end at LF or CR LF; a CR not followed by LF is dropped and the line
// goes on. Ctrl-Z at the start of a line ends the file; inside a line it
// ends that line. With textFirst, the first line must hold no control byte
// but TAB, or the file is refused as damaged at line 1 (the line as decoded,
// so that UTF-16 is text).
//
// A small file, and a UTF-16 one, is read on the calling thread a piece at a
// time, each word going into the set of distinct words as soon as it ends.
// A larger UTF-8 file is read a round at a time: a round's whole lines are
// cut at line breaks into one piece a thread, and each thread finds its
// piece's words and deals them out, by their hash, to the threads; then each
// thread adds the words dealt to it, in the order of the file, to a set of
// its own. Since a line break leaves nothing over (no word, no character
// under way, no Ctrl-Z's skip), a piece that begins after one reads as it
// would in the one pass. The first line, and a line longer than a round, are
// read by one thread as the small file is. Either way the sets are exact at
// every round's end, so the limits are checked there; at the end each first
// letter's words are sorted and coded on a thread of their own, and the
// letters' entries joined into the one buffer that the list adopts.
//
// What a load holds follows the words it keeps, not the words it reads: a
// round's bytes and the words dealt from them, then only distinct words.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <utility>

#include "UDict/EntryFormat.h"
#include "UDict/LoadSupport.h"
#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

constexpr char kCtrlZ = 26;
#ifdef TARNWISE_FUZZ_SMALL_READS
// The fuzz build reads dictionary files in small pieces, and cuts even its
// short inputs into rounds and pieces, so that line breaks, NUL bytes and
// words fall at the ends of reads and of pieces.
constexpr std::size_t kRoundBytes = 5 * kReadChunk;
constexpr std::size_t kThreadedFrom = 0;
constexpr unsigned kMostThreads = 3;
#else
// A round is a whole number of reads, so that a failed read leaves what the
// one pass would have read before it.
constexpr std::size_t kRoundBytes = 16 * kReadChunk;
constexpr std::size_t kThreadedFrom = 1 << 20;
constexpr unsigned kMostThreads = 8;
#endif

std::atomic<std::size_t> roundBytesForTesting{0};
std::atomic<unsigned> threadsForTesting{0};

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
  std::size_t Letter() const { return static_cast<std::size_t>(KeyHigh >> 24) - 'a'; }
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

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// A word's first eight bytes as one number, the first byte highest.
uint64_t KeyOf(std::string_view word) {
  uint64_t key = 0;
  const std::size_t head = std::min<std::size_t>(word.size(), 8);
  for (std::size_t i = 0; i < head; ++i)
    key |= static_cast<uint64_t>(static_cast<unsigned char>(word[i])) << (56 - 8 * i);
  return key;
}

// The hash of a load's words. A new seed for every load, so that no file can
// be made whose words all fall on one slot and slow the load to a crawl. Its
// high half places a word in a set, its low half picks the set.
class THasher {
 public:
  THasher() : seed_(Seed()) {}

  uint64_t Hash(std::string_view word, uint64_t key) const {
    uint64_t hash = Mix(key ^ seed_);
    if (word.size() >= 8) {
      // Words that share their first eight bytes differ in what follows, or
      // in their length.
      uint64_t rest = word.size();
      for (std::size_t i = 8; i < word.size(); ++i)
        rest = (rest ^ static_cast<unsigned char>(word[i])) * 0x100000001b3ULL;
      hash = Mix(hash ^ rest);
    }
    return hash;
  }

  static std::size_t SetOf(uint64_t hash, std::size_t sets) {
    return static_cast<std::size_t>((static_cast<uint64_t>(static_cast<uint32_t>(hash)) * sets) >> 32);
  }

 private:
  const uint64_t seed_;

  uint64_t Seed() const {
    try {
      std::random_device device;
      return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
      // No source of randomness: where this object lives varies enough.
      return Mix(reinterpret_cast<std::uintptr_t>(this));
    }
  }
};

// A word's place in the piece of text that a batch is taken from.
struct TSpan {
  std::size_t Begin;
  std::size_t Length;
};

// Distinct words: each word's bytes stand once in one text, each followed by
// a blank, and a hash table finds a word met before, so that a repeat costs a
// look-up and no memory.
class TPlainWordSet {
 public:
  explicit TPlainWordSet(const THasher& hasher) : hasher_(&hasher), slots_(kFirstSlots) {}

  // Adds a word of the letters a to z, unless it is there already.
  void Add(std::string_view word) {
    const uint64_t key = KeyOf(word);
    Place(word, key, hasher_->Hash(word, key));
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
      hashes_[i] = hasher_->Hash(word, keys_[i]);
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
  std::string& Text() { return text_; }
  std::size_t Count() const { return words_.size(); }
  std::size_t TextSize() const { return text_.size(); }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;
  const THasher* hasher_;
  std::string text_;               // every distinct word, each followed by a blank
  std::vector<TPlainWord> words_;  // in the order met
  // Open addressing: the high half of a word's hash, and its place in words_
  // counted from 1; 0 for an empty slot. At most half the slots are taken.
  std::vector<uint64_t> slots_;

  std::vector<uint64_t> keys_, hashes_;  // a batch's, kept for the next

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

  // The load checks the limits (the list's count, its bytes) between pieces:
  // a set never holds more than a piece past them, and the places of words
  // past 2^32 bytes, which wrap, are never used.
  void Insert(std::string_view word, uint64_t key, uint32_t tag, std::size_t at) {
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

// Where the lines of decoded, folded text stand as it is read, and the
// reading itself.
struct TLineScan {
  bool LineStart = true;
  bool Skipping = false;  // after Ctrl-Z inside a line, up to the line's end
  bool Ended = false;

  // Reads p[open, end), after the letters p[0, open) of a word that the text
  // before cut short. The words that end are lowered where they stand and
  // handed to take(begin, length) as they end; the word under way at the end
  // runs from the returned wordStart to out.
  struct TStop {
    std::size_t WordStart, Out;
  };
  template <typename Take>
  TStop Scan(char* p, std::size_t open, std::size_t end, Take&& take) {
    // Letters are written at out, which never passes the byte being read.
    std::size_t wordStart = 0, out = open;
    for (std::size_t i = open; i < end; ++i) {
      if (Skipping) {
        const void* lf = std::memchr(p + i, '\n', end - i);
        if (!lf) break;
        i = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        Skipping = false;
      }
      const unsigned char kind = kPlainBytes[static_cast<unsigned char>(p[i])];
      if (kind > kEndMark) {
        p[out++] = static_cast<char>(kind);
        LineStart = false;
        continue;
      }
      if (kind == kReturn) continue;
      if (out > wordStart) take(wordStart, out - wordStart);
      wordStart = out = i + 1;
      if (kind == kLineFeed) {
        LineStart = true;
      } else if (kind == kEndMark) {
        if (LineStart) {
          Ended = true;
          break;
        }
        Skipping = true;
      } else {
        LineStart = false;
      }
    }
    return {wordStart, out};
  }
};

// The file read in one pass, piece after piece as it comes. Each piece is
// decoded after the letters of a word that the piece before cut short,
// cleaned in place into lower-case letters, and its words handed on once it
// is read; the letters of a word that the piece cuts short move to the text's
// start to await the rest.
class TPlainStream {
 public:
  TPlainStream(const std::string& name, TTextFileDecoder decoder, bool textFirst)
      : name_(name), decoder_(decoder), textFirst_(textFirst) {}

  bool Ended() const { return scan_.Ended; }
  // Whether the text read so far is UTF-8 and ends at a line's start, with
  // nothing under way.
  bool AtUtf8LineStart() const {
    return decoder_.TakesAsciiAsItStands() && open_ == 0 && scan_.LineStart && !scan_.Skipping;
  }

  // The file's next bytes; add(text, spans) takes the words that end.
  template <typename Add>
  void Feed(std::string_view read, Add&& add) {
    if (scan_.Ended || read.empty()) return;
    piece_.resize(open_);
    if (decoder_.TakesAsciiAsItStands() && AsciiSpan(read) == read.size()) {
      // ASCII, which decodes and folds to itself.
      piece_.append(read);
    } else {
      decoded_.clear();
      decoder_.Feed(read, decoded_);
      AppendPlainLetters(decoded_, piece_);
    }
    Take(add);
  }

  // The file's end: what the decoder holds back, then the last word.
  template <typename Add>
  void Finish(Add&& add) {
    if (scan_.Ended) return;
    piece_.resize(open_);
    decoded_.clear();
    decoder_.Finish(decoded_);
    AppendPlainLetters(decoded_, piece_);
    Take(add);
    if (!scan_.Ended && open_ > 0) {
      spans_.assign(1, {0, open_});
      add(piece_.data(), spans_);
    }
  }

 private:
  const std::string& name_;
  TTextFileDecoder decoder_;
  bool textFirst_;
  TLineScan scan_;
  std::string decoded_;
  std::string piece_;     // the letters of a word not yet ended, then the piece's text
  std::size_t open_ = 0;  // how many such letters
  std::vector<TSpan> spans_;

  template <typename Add>
  void Take(Add&& add) {
    char* const p = piece_.data();
    const std::size_t end = piece_.size();
    if (textFirst_) {
      for (std::size_t i = open_; i < end && textFirst_; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '\r' || c == '\n') textFirst_ = false;
        else if (!IsTextByte(c)) Damaged(name_, 1);
      }
    }
    spans_.clear();
    const TLineScan::TStop stop = scan_.Scan(p, open_, end, [this](std::size_t begin, std::size_t length) {
      spans_.push_back({begin, length});
    });
    add(p, spans_);
    open_ = stop.Out - stop.WordStart;
    if (open_ > 0 && stop.WordStart > 0) std::memmove(p, p + stop.WordStart, open_);
  }
};

// The lines p[0, n) of a UTF-8 file, from a line's start to just after a line
// break, or to the file's end when last. A stretch of ASCII lines is read
// where it stands; a line that holds a byte of 128 or more is decoded and
// folded first. Each starts at a line's start with nothing under way, as the
// one pass would reach it. Returns whether Ctrl-Z at a line's start ended
// the file; take(word) takes the words as they end.
template <typename Take>
bool ScanLines(char* p, std::size_t n, bool last, std::string& decoded, std::string& folded, Take&& take) {
  // Reads q[0, end), a stretch of whole lines (the last perhaps cut by the
  // file's end).
  const auto read = [&](char* q, std::size_t end, bool atFileEnd) {
    TLineScan scan;
    const TLineScan::TStop stop =
        scan.Scan(q, 0, end, [&](std::size_t begin, std::size_t length) { take(std::string_view(q + begin, length)); });
    if (!scan.Ended && atFileEnd && stop.Out > stop.WordStart)
      take(std::string_view(q + stop.WordStart, stop.Out - stop.WordStart));
    return scan.Ended;
  };
  std::size_t i = 0;
  while (i < n) {
    const std::size_t wide = i + AsciiSpan(std::string_view(p + i, n - i));
    std::size_t plain = n;  // the end of the ASCII lines from i
    if (wide < n) {
      const void* lf = ::memrchr(p + i, '\n', wide - i);
      plain = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1 : i;
    }
    if (plain > i) {
      if (read(p + i, plain - i, last && plain == n)) return true;
      i = plain;
      continue;
    }
    const void* lf = std::memchr(p + wide, '\n', n - wide);
    const std::size_t lineEnd = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1 : n;
    TTextFileDecoder decoder = TTextFileDecoder::Utf8();
    decoded.clear();
    decoder.Feed(std::string_view(p + i, lineEnd - i), decoded);
    if (last && lineEnd == n) decoder.Finish(decoded);
    folded.clear();
    AppendPlainLetters(decoded, folded);
    if (read(folded.data(), folded.size(), last && lineEnd == n)) return true;
    i = lineEnd;
  }
  return false;
}

unsigned ThreadsFor(std::size_t fileSize) {
  if (const unsigned forced = threadsForTesting.load()) return forced;
  if (fileSize < kThreadedFrom) return 1;
  return std::min(UsableCores(), kMostThreads);
}

class TPlainLoad {
 public:
  TPlainLoad(const std::string& name, TFileReader& file, unsigned threads) : name_(name), file_(file), crew_(threads) {
    sets_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) sets_.emplace_back(hasher_);
  }

  TStringList Run(std::vector<char>& buffer, std::size_t got, bool textFirst) {
    TPlainStream stream(name_, TTextFileDecoder(), textFirst);
    if (crew_.Size() == 1) ReadInOnePass(stream, std::string_view(buffer.data(), got), got > 0, buffer);
    else ReadInRounds(stream, std::string_view(buffer.data(), got));
    return Entries();
  }

 private:
  const std::string& name_;
  TFileReader& file_;
  THasher hasher_;
  std::vector<TPlainWordSet> sets_;  // a word goes to the one its hash picks
  TThreadCrew crew_;

  // What the threads of a round have: a piece's words dealt out to the sets
  // (each word followed by a blank), and the buffers of its decoding.
  struct TPieceWork {
    std::vector<std::string> Dealt;
    std::string Decoded, Folded;
    std::vector<TSpan> Spans;
    bool Ended = false;
  };
  std::vector<TPieceWork> work_;

  // Adds words straight to their sets, on the calling thread.
  void AddNow(const char* text, const std::vector<TSpan>& spans) {
    if (sets_.size() == 1) {
      sets_[0].AddAll(text, spans);
      return;
    }
    for (const TSpan& s : spans) {
      const std::string_view word(text + s.Begin, s.Length);
      sets_[THasher::SetOf(hasher_.Hash(word, KeyOf(word)), sets_.size())].Add(word);
    }
  }

  // Throws when the distinct words are more than a list holds. Their bytes
  // pass the list's room before their count can pass its limit of 2^31 - 1.
  void CheckLimits() const {
    std::size_t count = 0, bytes = 0;
    for (const TPlainWordSet& set : sets_) {
      count += set.Count();
      bytes += set.TextSize();
    }
    if (bytes > UINT32_MAX) throw EInOutError(InOutErrorMessage(EFBIG));
    if (static_cast<int64_t>(count) > TStringList::MaxCount()) TooManyEntries(name_);
  }

  // Reads on in one pass: the bytes at hand, then the file a piece at a
  // time, until the file or the text ends. more: whether the file may go
  // on after the bytes at hand (false only when a first read found none).
  void ReadInOnePass(TPlainStream& stream, std::string_view atHand, bool more, std::vector<char>& buffer) {
    const auto add = [this](const char* text, const std::vector<TSpan>& spans) { AddNow(text, spans); };
    if (!atHand.empty()) stream.Feed(atHand, add);
    std::size_t got = more ? 1 : 0;
    for (;;) {
      CheckLimits();
      if (stream.Ended()) return;
      if (got == 0) {
        stream.Finish(add);
        CheckLimits();
        return;
      }
      if (buffer.size() < kReadChunk) buffer.resize(kReadChunk);
      if (const int error = file_.Read(buffer.data(), kReadChunk, got))
        throw EInOutError("I/O error " + std::to_string(error));
      stream.Feed(std::string_view(buffer.data(), got), add);
    }
  }

  void ReadInRounds(TPlainStream& first, std::string_view head) {
    const std::size_t roundBytes = [&] {
      const std::size_t forced = roundBytesForTesting.load();
      return forced > 0 ? forced : kRoundBytes;
    }();
    const auto add = [this](const char* text, const std::vector<TSpan>& spans) { AddNow(text, spans); };
    work_.resize(crew_.Size());
    std::string round(head);
    uint64_t roundAt = 0;  // the file's offset of round[0]
    std::size_t from = 0;  // round[0, from) is read
    bool atEnd = false;    // the file has no more bytes
    // A line under way is read by a stream: at first the file's own, for its
    // first line (up to a line break at its third byte or later, where its
    // encoding is known), later one for a line longer than a round.
    TPlainStream* line = &first;
    std::optional<TPlainStream> longLine;
    for (;;) {
      if (line && from < round.size()) {
        std::size_t look = from;
        if (roundAt + look < 2) look = static_cast<std::size_t>(2 - roundAt);
        const void* lf = look < round.size() ? std::memchr(round.data() + look, '\n', round.size() - look) : nullptr;
        const std::size_t to =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - round.data()) + 1 : round.size();
        line->Feed(std::string_view(round).substr(from, to - from), add);
        CheckLimits();
        from = to;
        if (line->Ended()) return;
        if (lf) {
          if (!line->AtUtf8LineStart()) {
            // UTF-16: the rest in one pass too.
            std::vector<char> pieces;
            ReadInOnePass(*line, std::string_view(round).substr(from), true, pieces);
            return;
          }
          line = nullptr;
        }
      }
      if (!line) {
        std::size_t end = round.size();
        if (!atEnd) {
          const void* lf = end > from ? ::memrchr(round.data() + from, '\n', end - from) : nullptr;
          end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - round.data()) + 1 : from;
        }
        if (end > from) {
          const bool ended = ReadLines(round.data() + from, end - from, atEnd);
          CheckLimits();
          if (ended) return;
          from = end;
        } else if (!atEnd && round.size() - from >= roundBytes) {
          // A line longer than a round.
          line = &longLine.emplace(name_, TTextFileDecoder::Utf8(), false);
          continue;
        }
      }
      if (atEnd) {
        if (line) {
          line->Finish(add);
          CheckLimits();
        }
        return;
      }
      round.erase(0, from);
      roundAt += from;
      from = 0;
      const std::size_t kept = round.size();
      round.resize(kept + roundBytes);
      std::size_t got = 0;
      const int error = file_.Read(round.data() + kept, roundBytes, got);
      round.resize(kept + got);
      if (error != 0) {
        // The one pass reads a piece of kReadChunk bytes at a time and stops
        // at the first that fails: the pieces before it are read, then the
        // error is the file's end unless the file ended before it.
        const uint64_t readBefore = head.size() + (roundAt + round.size() - head.size()) / kReadChunk * kReadChunk;
        round.resize(static_cast<std::size_t>(std::max<uint64_t>(readBefore, roundAt) - roundAt));
        TPlainStream* rest = line ? line : &longLine.emplace(name_, TTextFileDecoder::Utf8(), false);
        rest->Feed(round, add);
        CheckLimits();
        if (rest->Ended()) return;
        throw EInOutError("I/O error " + std::to_string(error));
      }
      atEnd = got < roundBytes;
    }
  }

  // Reads the whole lines p[0, n) of a UTF-8 file (the last perhaps cut by
  // the file's end, when atEnd), a piece a thread, and adds their words to
  // the sets in the file's order. Returns whether Ctrl-Z at a line's start
  // ended the file.
  bool ReadLines(char* p, std::size_t n, bool atEnd) {
    const unsigned pieces = crew_.Size();
    std::vector<std::size_t> cuts(pieces + 1, n);
    cuts[0] = 0;
    for (unsigned t = 1; t < pieces; ++t) {
      const std::size_t at = std::max(n / pieces * t, cuts[t - 1]);
      const void* lf = at < n ? std::memchr(p + at, '\n', n - at) : nullptr;
      cuts[t] = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1 : n;
    }
    crew_.Run([&](unsigned t) {
      TPieceWork& w = work_[t];
      w.Dealt.resize(sets_.size());
      for (std::string& d : w.Dealt) d.clear();
      w.Ended = false;
      if (cuts[t] == cuts[t + 1]) return;
      w.Ended = ScanLines(p + cuts[t], cuts[t + 1] - cuts[t], atEnd && cuts[t + 1] == n, w.Decoded, w.Folded,
                          [&](std::string_view word) {
                            std::string& to = w.Dealt[THasher::SetOf(hasher_.Hash(word, KeyOf(word)), sets_.size())];
                            to.append(word);
                            to += ' ';
                          });
    });
    unsigned taken = pieces;  // the pieces before the end, and the one it is in
    for (unsigned t = 0; t < pieces; ++t)
      if (work_[t].Ended) {
        taken = t + 1;
        break;
      }
    crew_.Run([&](unsigned s) {
      std::vector<TSpan>& spans = work_[s].Spans;
      for (unsigned t = 0; t < taken; ++t) {
        const std::string& dealt = work_[t].Dealt[s];
        // A batch at a time, so that the spans stay few.
        constexpr std::size_t kBatch = 1024;
        for (std::size_t at = 0; at < dealt.size();) {
          spans.clear();
          for (; at < dealt.size() && spans.size() < kBatch;) {
            const std::size_t blank = dealt.find(' ', at);
            spans.push_back({at, blank - at});
            at = blank + 1;
          }
          sets_[s].AddAll(dealt.data(), spans);
        }
      }
    });
    return taken < pieces || work_[pieces - 1].Ended;
  }

  // The distinct words of all sets, sorted and coded.
  TStringList Entries() {
    work_.clear();
    const std::size_t setCount = sets_.size();
    // One text of all the sets' words, each set's words placed anew in it.
    std::vector<std::size_t> textAt(setCount + 1, 0), wordAt(setCount + 1, 0);
    for (std::size_t s = 0; s < setCount; ++s) {
      sets_[s].DropTable();
      textAt[s + 1] = textAt[s] + sets_[s].Text().size();
      wordAt[s + 1] = wordAt[s] + sets_[s].Words().size();
    }
    const std::size_t total = wordAt[setCount];
    // A long list's letters are sorted and coded on a few threads even when
    // it was read on one.
    constexpr std::size_t kParallelFrom = 50000;
    std::optional<TThreadCrew> finishers;
    TThreadCrew& crew =
        crew_.Size() > 1 || total < kParallelFrom ? crew_ : finishers.emplace(std::min(UsableCores(), kMostThreads));
    std::string text;
    std::vector<std::array<std::size_t, 27>> letterAt(setCount);  // a set's words' places in words, by letter
    std::vector<TPlainWord> words(total);
    if (setCount == 1) {
      text.swap(sets_[0].Text());
    } else {
      text.resize(textAt[setCount]);
      crew.Run([&](unsigned t) {
        for (std::size_t s = t; s < setCount; s += crew.Size()) {
          std::memcpy(text.data() + textAt[s], sets_[s].Text().data(), sets_[s].Text().size());
          std::string().swap(sets_[s].Text());
          for (TPlainWord& w : sets_[s].Words()) w.Begin += static_cast<uint32_t>(textAt[s]);
        }
      });
    }
    // The words dealt out by first letter: letter by letter, and within a
    // letter set by set, each set's in the order met.
    for (std::size_t s = 0; s < setCount; ++s) {
      std::array<std::size_t, 27>& at = letterAt[s];
      at.fill(0);
      for (const TPlainWord& w : sets_[s].Words()) ++at[w.Letter()];
    }
    std::array<std::size_t, 27> letterStart{};
    {
      std::size_t next = 0;
      for (std::size_t l = 0; l < 26; ++l) {
        letterStart[l] = next;
        for (std::size_t s = 0; s < setCount; ++s) {
          const std::size_t n = letterAt[s][l];
          letterAt[s][l] = next;
          next += n;
        }
      }
      letterStart[26] = next;
    }
    crew.Run([&](unsigned t) {
      for (std::size_t s = t; s < setCount; s += crew.Size()) {
        std::array<std::size_t, 27>& at = letterAt[s];
        for (const TPlainWord& w : sets_[s].Words()) words[at[w.Letter()]++] = w;
        std::vector<TPlainWord>().swap(sets_[s].Words());
      }
    });
    // Each letter's words sorted and coded apart: the first letter orders
    // first, and a letter's first entry takes nothing from the word before.
    const std::string_view all = text;
    const auto less = [all](const TPlainWord& a, const TPlainWord& b) {
      if (a.Key() != b.Key()) return a.Key() < b.Key();
      // Equal keys: both words share their first eight bytes, or are equal.
      const std::string_view wa = WordAt(all, a.Begin), wb = WordAt(all, b.Begin);
      return wa.size() > 8 && wb.size() > 8 ? wa.substr(8) < wb.substr(8) : wa.size() < wb.size();
    };
    std::array<std::string, 26> letterBytes;
    std::array<std::vector<uint32_t>, 26> letterEnds;
    crew.ForEach(26, [&](std::size_t l) {
      const auto begin = words.begin() + static_cast<std::ptrdiff_t>(letterStart[l]);
      const auto end = words.begin() + static_cast<std::ptrdiff_t>(letterStart[l + 1]);
      SortMostlySorted(begin, end, less);
      // An entry is never longer than its word and the blank after it.
      std::size_t room = 0;
      for (auto w = begin; w != end; ++w) room += WordAt(all, w->Begin).size() + 1;
      std::string& bytes = letterBytes[l];
      bytes.resize(room);
      std::vector<uint32_t>& ends = letterEnds[l];
      ends.resize(static_cast<std::size_t>(end - begin));
      char* out = bytes.data();
      std::string_view prevWord;
      for (auto w = begin; w != end; ++w) {
        const std::string_view word = WordAt(all, w->Begin);
        out = WriteEntry(prevWord, word, false, false, false, out);
        ends[static_cast<std::size_t>(w - begin)] = static_cast<uint32_t>(out - bytes.data());
        prevWord = word;
      }
      bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    });
    std::array<std::size_t, 27> bytesAt{};
    for (std::size_t l = 0; l < 26; ++l) bytesAt[l + 1] = bytesAt[l] + letterBytes[l].size();
    TStringList::TBytes bytes(bytesAt[26]);
    TStringList::TEnds ends(total);
    crew.ForEach(26, [&](std::size_t l) {
      if (!letterBytes[l].empty()) std::memcpy(bytes.data() + bytesAt[l], letterBytes[l].data(), letterBytes[l].size());
      std::string().swap(letterBytes[l]);
      const auto base = static_cast<uint32_t>(bytesAt[l]);
      uint32_t* to = ends.data() + letterStart[l];
      for (const uint32_t e : letterEnds[l]) *to++ = base + e;
    });
    TStringList entries;
    entries.Adopt(std::move(bytes), std::move(ends));
    entries.Shrink();
    return entries;
  }
};

}  // namespace

TStringList LoadPlainEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             bool textFirst) {
  TPlainLoad load(name, file, ThreadsFor(file.SizeHint()));
  return load.Run(buffer, got, textFirst);
}

TPlainLoadSplitForTesting::TPlainLoadSplitForTesting(std::size_t roundBytes, unsigned threads)
    : previousRound_(roundBytesForTesting.exchange(roundBytes)),
      previousThreads_(threadsForTesting.exchange(threads)) {}

TPlainLoadSplitForTesting::~TPlainLoadSplitForTesting() {
  roundBytesForTesting.store(previousRound_);
  threadsForTesting.store(previousThreads_);
}
