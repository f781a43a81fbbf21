// Lookups in dictionaries large enough that the fast route keeps a directory
// for a word length: 512 to about 1,500 words of one length in one letter
// group, beside a few words of other lengths and letters. The words are made
// in order from the input, each from the one before it (a change at one of
// its last places, or a repeat), over letters a to z, a few of them, or
// bytes below and above the letters, so that the directory's buckets fill
// unevenly; past the first words, a generator seeded from the input goes on.
// The rest of the input asks.
//
// Properties, on two copies of one dictionary: FindWord (the fast route) and
// FindWordByWalk (the plain walk) give the same result, marks and cursor;
// Contains gives IsWord's answer, and a run of Contains ended by one IsWord
// of the last word looked up leaves the cursor as asking each by the walk
// would.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/Text.h"

namespace {

// Bytes from a part of the input while it lasts, then from a generator
// seeded by the whole input.
class TSource {
 public:
  explicit TSource(std::string part) : part_(std::move(part)), state_(0x9E3779B97F4A7C15ull) {}
  void Seed(uint8_t b) { state_ = (state_ ^ b) * 0x100000001B3ull; }
  uint8_t Byte() {
    if (at_ < part_.size()) return static_cast<uint8_t>(part_[at_++]);
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint8_t>(state_ >> 24);
  }
  unsigned Below(unsigned max) {
    if (max == 0) return 0;
    unsigned v = Byte();
    if (max > 255) v = v << 8 | Byte();
    return v % (max + 1);
  }

 private:
  std::string part_;
  std::size_t at_ = 0;
  uint64_t state_;
};

struct TAlphabet {
  unsigned char Low, High;
};
constexpr TAlphabet kAlphabets[] = {{'a', 'z'}, {'a', 'e'}, {'0', '~'}, {0x01, 0xFF}, {'x', 0x82}};

// The next word after word in order: a change at one of its last places (the
// places after it start again from the alphabet's low end), or word itself.
// False when no word follows within the alphabet.
bool NextWord(std::string& word, uint8_t b, const TAlphabet& abc) {
  const std::size_t back = b & 3;
  unsigned step = b >> 2 & 15;
  if (step == 0) return true;  // a repeat
  if (step > 8) step = 1;
  if (word.size() < 2) return false;
  std::size_t at = word.size() - 1 - std::min(back, word.size() - 2);
  for (std::size_t k = at + 1; k < word.size(); ++k) word[k] = static_cast<char>(abc.Low);
  // Adds step at place at, carrying into the places before it (never into
  // the group's letter at 0).
  unsigned carry = step;
  while (carry > 0) {
    const unsigned span = abc.High - abc.Low + 1u;
    const unsigned v = static_cast<unsigned char>(word[at]) - abc.Low + carry;
    word[at] = static_cast<char>(abc.Low + v % span);
    carry = v / span;
    if (carry == 0) break;
    if (at == 1) return false;
    --at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  const TAlphabet abc = kAlphabets[in.Below(4)];
  const char letter = static_cast<char>('a' + in.Below(25));
  const std::size_t length = 2 + in.Below(14);
  const unsigned count = 512 + in.Below(1023);
  TSource source(in.String(255));
  for (std::size_t i = 0; i < size; i += 7) source.Seed(data[i]);

  // The large run, and a few words of other lengths and letters.
  std::vector<std::string> words;
  std::string word(length, static_cast<char>(abc.Low));
  word[0] = letter;
  for (std::size_t k = 1; k < length; ++k) word[k] = static_cast<char>(abc.Low + source.Below(2));
  for (unsigned i = 0; i < count; ++i) {
    words.push_back(word);
    if (!NextWord(word, source.Byte(), abc)) break;
  }
  for (unsigned i = source.Below(40); i > 0; --i) {
    std::string other(1 + source.Below(19), 'a');
    other[0] = (setup & 4) ? letter : static_cast<char>('a' + source.Below(25));
    for (std::size_t k = 1; k < other.size(); ++k)
      other[k] = static_cast<char>(abc.Low + source.Below(abc.High - abc.Low));
    words.push_back(other);
  }
  std::sort(words.begin(), words.end());
  // Now and then a word out of order, which leaves its group to the walk.
  if ((setup & 24) == 24 && words.size() > 2)
    std::swap(words[source.Below(static_cast<unsigned>(words.size() - 2))], words.back());

  TDic fast((setup & 1) != 0, "/nonexistent/");
  std::string prev;
  std::size_t longest = 0;
  for (const std::string& w : words) {
    const uint8_t marks = source.Byte();
    fast.Entries.Add(EncodeEntry(prev, w, marks & 1, marks & 2, marks & 4));
    prev = w;
    longest = std::max(longest, w.size());
  }
  fast.BuildLetterIndex();  // which sets MaxWordLen, as a load does
  FUZZ_CHECK(fast.MaxWordLen == static_cast<int32_t>(longest));
  TDic walk = fast;

  std::optional<std::string> askedLast;  // by Contains, since the last IsWord
  bool lastAnswer = false;
  // A run of Contains ends with one IsWord of the last word read, which
  // leaves the cursor as asking each by the walk would; words turned away
  // may have moved it before, and with no word read it is set as the walk
  // left it.
  const auto endRun = [&] {
    if (askedLast) {
      FUZZ_CHECK(fast.IsWord(*askedLast) == lastAnswer);
      CheckCursorsAlike(fast, walk);
      askedLast.reset();
    }
    fast.CurIndex = walk.CurIndex;
    fast.CurWord = walk.CurWord;
    fast.PrevWord = walk.PrevWord;
  };
  for (int steps = 0; steps < 150 && !in.Empty(); ++steps) {
    // A word held, one next to a word held, or bytes of the run's length.
    std::string target;
    const unsigned how = in.Below(3);
    if (how < 2) {
      target = words[in.Below(static_cast<unsigned>(std::min<std::size_t>(words.size() - 1, 65535)))];
      if (how == 1) {
        const std::size_t at = in.Below(static_cast<unsigned>(std::min<std::size_t>(target.size() - 1, 255)));
        switch (in.Below(3)) {
          case 0: target[at] = static_cast<char>(target[at] + 1); break;
          case 1: target[at] = static_cast<char>(target[at] - 1); break;
          case 2: target.insert(at, 1, static_cast<char>(in.Byte())); break;
          default: target.erase(at, 1); break;
        }
      }
    } else {
      target.assign(1, letter);
      for (std::size_t k = 1; k < length; ++k) target += static_cast<char>(abc.Low + in.Below(abc.High - abc.Low));
    }
    // A lookup that turns its word away unread (not letters, too long,
    // not beginning with a letter) leaves the cursor to what came before;
    // the valid-word filter asks Contains only of words that are read.
    const char first = target.empty() ? '\0' : AsciiLowerCase(target.substr(0, 1))[0];
    const bool read = first >= 'a' && first <= 'z' && (fast.SkipWordCheck || fast.IsValidWord(target));
    if (in.Bool()) {
      endRun();
      const bool marks = in.Bool();
      bool a40 = marks, a20 = !marks, a10 = marks, b40 = marks, b20 = !marks, b10 = marks;
      const bool found = fast.FindWord(target, a40, a20, a10);
      FUZZ_CHECK(found == walk.FindWordByWalk(target, b40, b20, b10));
      FUZZ_CHECK(a40 == b40 && a20 == b20 && a10 == b10);
      CheckCursorsAlike(fast, walk);
    } else if (read) {
      bool m = false;
      lastAnswer = walk.FindWordByWalk(target, m, m, m);
      FUZZ_CHECK(fast.Contains(target) == lastAnswer);
      askedLast = target;
    } else {
      // The answer alone, from the walk on a copy.
      TDic probe = walk;
      bool m = false;
      FUZZ_CHECK(fast.Contains(target) == probe.FindWordByWalk(target, m, m, m));
    }
  }
  endRun();
  return 0;
}
