// Runs asked in place: a table a length that stays in the cache, in front of
// the lookup structures.
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>

#include "UDict/EntryFormat.h"
#include "UDict/LookupIndex.h"
#include "UDict/UDict.h"
#include "toolkit/Threads.h"

namespace {

// A run of letters is numbered five bits a letter, while that fits 64 bits:
// each letter as its code, a or A 1 to z or Z 26, the first letter highest.
// Any other byte's code is 0, so that a number with a field of 0 is no word's.
constexpr std::size_t kNumberedMaxLength = 12;
// Lengths up to this have a bit for every number: 2^20 bits, 128 KiB. The
// words of such a length are few and a run is one of them often, so an exact
// table spares the lookups.
constexpr std::size_t kExactMaxLength = 4;
// The filter: at least 24 bits a word (to 48, for a number of 64-bit words
// that is a power of two, so that a hash's word is found with one shift),
// six of them set in one 64-bit word, so that a few runs in a thousand that
// are no word get as far as a lookup.
constexpr std::size_t kFilterBitsPerWord = 24;

// The codes of the bytes: a run's number is rolled on with one load a byte
// and no test of it.
constexpr std::array<uint8_t, 256> kCodes = [] {
  std::array<uint8_t, 256> codes{};
  for (int c = 'a'; c <= 'z'; ++c) codes[c] = codes[c - 32] = static_cast<uint8_t>(c - 'a' + 1);
  return codes;
}();

constexpr uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The hash of a run's number: the number times an odd constant, whose high
// bits, which the tables are placed by, depend on every letter.
inline uint64_t HashOfNumber(uint64_t number) { return number * 0x9E3779B97F4A7C15ull; }

// Lower-cased letters a to z as 0 to 25; anything else 26 or more. A byte
// with bit 5 set lies in a to z exactly when it or the byte 32 below it is a
// letter of either case.
inline unsigned LetterOf(char c) { return static_cast<unsigned char>(c | 0x20) - unsigned{'a'}; }

// The hash of a run of letters: its number for the shorter lengths, otherwise its bytes, lower-cased, eight at a time.
inline uint64_t HashOfLetters(const char* lowered, std::size_t length, uint64_t number) {
  if (length <= kNumberedMaxLength) return HashOfNumber(number);
  uint64_t hash = 0x243F6A8885A308D3ull ^ length;
  for (std::size_t i = 0; i < length; i += 8) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, lowered + i, std::min<std::size_t>(8, length - i));
    hash = Mix(hash ^ chunk);
  }
  return hash;
}

// The bits a hash sets in its filter word: one of 1,024 patterns of six
// bits, chosen by the ten bits of the hash below those that choose the word,
// read from a table of 8 KiB that stays in the cache, in place of a shift
// for each bit for every run.
constexpr unsigned kPatternShift = 10;
constexpr std::size_t kPatterns = std::size_t{1} << kPatternShift;
constexpr int kPatternBits = 6;
constexpr std::array<uint64_t, kPatterns> kPatternTable = [] {
  std::array<uint64_t, kPatterns> table{};
  for (std::size_t i = 0; i < kPatterns; ++i) {
    uint64_t z = Mix(i + 1), bits = 0;
    for (int set = 0; set < kPatternBits; z = Mix(z)) {
      const uint64_t bit = 1ull << (z & 63);
      set += (bits & bit) == 0;
      bits |= bit;
    }
    table[i] = bits;
  }
  return table;
}();

inline uint64_t Bits(uint64_t hash, unsigned filterShift) {
  return kPatternTable[(hash >> (filterShift - kPatternShift)) & (kPatterns - 1)];
}

}  // namespace

struct TRunProbe::TTable {
  // No run of this length is a word: the dictionary holds none, or the word
  // check turns every one away.
  bool None = false;
  // Bits holds a bit for every number of this length; otherwise it is the
  // filter, its 64-bit words a power of two, each hash's placed by its high
  // bits, those above FilterShift.
  bool Exact = false;
  std::vector<uint64_t> Bits;
  unsigned FilterShift = 63;
  // Letters whose words the lookup structures cover; the others are
  // answered from Walked.
  std::array<bool, 26> Covered{};
  // For each letter not covered, the words that IsWord finds by its walk.
  std::array<std::unordered_set<std::string>, 26> Walked;
  // Without the lookup structures: the covered words' numbers in a table of
  // open addressing (0, no word's number, is an empty slot), placed by the
  // high bits of the hash.
  std::vector<uint64_t> Words;
  unsigned WordShift = 64;
};

void TRunProbe::DecodeWords(const TDic& dic, std::vector<std::vector<uint64_t>>& numbers,
                            std::array<bool, 26>& covered) {
  const int32_t count = dic.Entries.Count();
  const std::size_t maxLength = minLength_ + tables_.size() - 1;
  // The letter groups are independent: a few threads decode them side by
  // side, each letter by one thread, into numbers of its own.
  std::array<std::vector<std::vector<uint64_t>>, 26> byLetter;
  const auto decode = [&](int letter) {
    // The group's bounds and its test, as the lookup structures take them.
    const int32_t begin = dic.LetterIndex[letter];
    const int32_t end = letter < 25 ? dic.LetterIndex[letter + 1] : count;
    covered[letter] = false;
    if (begin < 0 || end < begin || end > count) return;
    const char first = static_cast<char>('a' + letter);
    std::vector<std::vector<uint64_t>> found(numbers.size());
    // The word, decoded in place in room that grows as the words do; the
    // numbers of its first letters, number[k] that of the first k, for k up
    // to good: its first good bytes are letters. An entry takes its prefix
    // from the word before, so only what follows it is read.
    std::vector<char> word(64);
    std::size_t length = 0, good = 0;
    std::array<uint64_t, kNumberedMaxLength + 1> number{};
    for (int32_t i = begin; i < end; ++i) {
      const std::string_view entry = dic.Entries[i];
      const std::size_t prefix = entry.empty() ? 0 : EntryPrefix(static_cast<unsigned char>(entry[0]));
      if (prefix + entry.size() > word.size()) word.resize(2 * (prefix + entry.size()));
      // Not covered: lookups of this letter take the walk.
      if (!TLookupIndex::FollowsInOrder(entry, std::string_view(word.data(), length), first, word.data() + prefix))
        return;
      length = prefix + entry.size() - 1;
      good = std::min(good, prefix);
      for (const std::size_t numbered = std::min({length, maxLength, kNumberedMaxLength});
           good < numbered && IsLetter(word[good]); ++good)
        number[good + 1] = number[good] << 5 | (static_cast<unsigned>(word[good] - 'a') + 1);
      if (length >= minLength_ && length <= maxLength && good == length)
        found[length - minLength_].push_back(number[length]);
    }
    covered[letter] = true;
    byLetter[letter] = std::move(found);
  };
  constexpr int32_t kParallelFrom = 50000;
  TThreadCrew crew(count < kParallelFrom ? 1u : std::min(UsableCores(), 26u));
  // The largest groups first, so that the last to end is a small one.
  std::array<int, 26> order;
  const auto size = [&](int letter) {
    const int32_t end = letter < 25 ? dic.LetterIndex[letter + 1] : count;
    return static_cast<int64_t>(end) - dic.LetterIndex[letter];
  };
  for (int letter = 0; letter < 26; ++letter) order[letter] = letter;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size(a) > size(b); });
  crew.ForEach(26, [&](std::size_t k) { decode(order[k]); });
  for (const auto& found : byLetter)
    for (std::size_t n = 0; n < found.size(); ++n)
      numbers[n].insert(numbers[n].end(), found[n].begin(), found[n].end());
}

void TRunProbe::DecodeCheckedWords(const TDic& dic, std::vector<std::vector<uint64_t>>& numbers) {
  const int32_t count = dic.Entries.Count();
  const std::size_t maxLength = minLength_ + tables_.size() - 1;
  // A stretch begins at an entry that takes at most one byte from the word
  // above: the word's first letter, that of its letter group.
  const auto takesLittle = [&](int32_t i) { return EntryPrefix(static_cast<unsigned char>(dic.Entries[i][0])) <= 1; };
  constexpr int32_t kStretch = 16384;
  std::vector<int32_t> starts{0};
  for (int32_t i = kStretch; i < count; i += kStretch) {
    int32_t at = std::max(i, starts.back() + 1);
    while (at < count && !takesLittle(at)) ++at;
    if (at >= count) break;
    starts.push_back(at);
  }
  starts.push_back(count);
  std::vector<std::vector<std::vector<uint64_t>>> found(starts.size() - 1);
  const auto decode = [&](std::size_t stretch) {
    std::vector<std::vector<uint64_t>>& out = found[stretch];
    out.resize(numbers.size());
    // The word's first letters, up to the longest length asked for (what
    // follows never counts), with room for sixteen more: an entry's letters
    // are copied sixteen at a time, enough for any length asked for, while
    // sixteen entries or more follow it, since the entries' bytes stand one
    // after another in the list.
    std::array<char, kNumberedMaxLength + 16> word{};
    const int32_t begin = starts[stretch], end = starts[stretch + 1];
    if (begin < count) {
      int letter = 0;
      while (letter < 25 && dic.LetterIndex[letter + 1] <= begin) ++letter;
      word[0] = static_cast<char>('a' + letter);
    }
    for (int32_t i = begin; i < end; ++i) {
      const std::string_view entry = dic.Entries[i];
      const std::size_t prefix = EntryPrefix(static_cast<unsigned char>(entry[0]));
      const std::size_t length = prefix + entry.size() - 1;
      if (prefix < maxLength) {
        if (i + 16 < count) std::memcpy(word.data() + prefix, entry.data() + 1, 16);
        else std::memcpy(word.data() + prefix, entry.data() + 1, std::min(entry.size() - 1, maxLength - prefix));
      }
      if (length < minLength_ || length > maxLength) continue;
      uint64_t number = 0;
      for (std::size_t k = 0; k < length; ++k) number = number << 5 | (static_cast<unsigned>(word[k] - 'a') + 1);
      out[length - minLength_].push_back(number);
    }
  };
  TThreadCrew crew(count < 50000 ? 1u : UsableCores());
  crew.ForEach(found.size(), decode);
  for (const auto& stretch : found)
    for (std::size_t n = 0; n < stretch.size(); ++n)
      numbers[n].insert(numbers[n].end(), stretch[n].begin(), stretch[n].end());
}

TRunProbe::TRunProbe(TDic& dic, std::size_t minLength, std::size_t maxLength)
    : minLength_(minLength), skipWordCheck_(dic.SkipWordCheck) {
  if (minLength < 1 || maxLength > 255 || minLength > maxLength)
    throw std::invalid_argument("run probe: lengths from 1 to 255");
  tables_.resize(maxLength - minLength + 1);
  // The word check of a lookup reads the longest word's length as it stands
  // before the lookup brings the letter index up to date.
  const int32_t maxWordLen = dic.MaxWordLen;
  bool anyLength = false;
  for (std::size_t n = minLength; n <= maxLength; ++n) {
    tables_[n - minLength].None = !skipWordCheck_ && static_cast<int64_t>(n) > maxWordLen;
    anyLength = anyLength || !tables_[n - minLength].None;
  }
  maxWordLen_ = maxWordLen;
  if (!anyLength) return;
  if (dic.IndexStale) dic.BuildLetterIndex();
  maxWordLen_ = dic.MaxWordLen;

  // The words of each length as numbers, from the entries or from the
  // lookup structures; and the letter groups those cover.
  std::vector<std::vector<uint64_t>> numbers(tables_.size());
  std::array<bool, 26> covered{};
  const bool direct = !skipWordCheck_ && maxLength <= kNumberedMaxLength;
  if (direct && dic.checkedEntries_ != 0 && dic.checkedEntries_ == dic.Entries.Version()) {
    DecodeCheckedWords(dic, numbers);
    covered.fill(true);
  } else if (direct) {
    DecodeWords(dic, numbers, covered);
  } else {
    index_ = dic.CurrentLookupIndex();
    for (int letter = 0; letter < 26; ++letter)
      covered[letter] = index_->Covers(static_cast<unsigned char>('a' + letter));
  }

  // The walk over the letters that are not covered, with the cursor and the
  // range put back after.
  const auto rangeFirst = dic.RangeFirst, rangeLast = dic.RangeLast, startLetter = dic.StartLetter;
  const auto rangeMinLen = dic.RangeMinLen, rangeMaxLen = dic.RangeMaxLen, startMinLen = dic.StartMinLen;
  const int32_t curIndex = dic.CurIndex;
  std::string curWord = dic.CurWord, prevWord = dic.PrevWord;

  for (std::size_t n = minLength; n <= maxLength; ++n) {
    TTable& table = tables_[n - minLength];
    if (table.None) continue;
    table.Covered = covered;
    for (int letter = 0; letter < 26; ++letter) {
      if (table.Covered[letter]) continue;
      // A lookup walks the words of its letter and length from the group's
      // start and stops at the first that is not below its target, so it
      // finds exactly the words that stand above every word before them.
      const auto l = static_cast<unsigned char>('a' + letter);
      dic.SetRange(l, static_cast<uint8_t>(n), l, static_cast<uint8_t>(n));
      std::string word, highest;
      bool any = false, mark = false;
      while (dic.GetNextWord(word, mark, mark, mark)) {
        if (any && !(highest < word)) continue;
        any = true;
        highest = word;
        table.Walked[letter].insert(word);
      }
    }

    std::vector<uint64_t> hashes;
    if (direct) {
      hashes.swap(numbers[n - minLength]);
    } else {
      index_->ForEachWord(n, [&](std::string_view word) {
        uint64_t number = 0;
        for (const char c : word) {
          const auto letter = static_cast<unsigned>(static_cast<unsigned char>(c) - 'a');
          if (letter >= 26) return;  // no run of letters, lowered, is this word
          number = number << 5 | (letter + 1);
        }
        hashes.push_back(n <= kExactMaxLength ? number : HashOfLetters(word.data(), n, number));
      });
    }
    if (n <= kExactMaxLength) {
      table.Exact = true;
      table.Bits.assign(((std::size_t{1} << (5 * n)) + 63) / 64, 0);
      for (const uint64_t number : hashes) table.Bits[number / 64] |= 1ull << (number % 64);
      continue;
    }
    if (direct) {
      // The numbers themselves, hashed, in a table at most half full.
      std::size_t slots = 2;
      table.WordShift = 63;
      while (slots < 2 * hashes.size()) slots *= 2, --table.WordShift;
      table.Words.assign(slots, 0);
      for (uint64_t& number : hashes) {
        const uint64_t hash = HashOfLetters(nullptr, n, number);
        for (std::size_t slot = hash >> table.WordShift;; slot = (slot + 1) & (slots - 1)) {
          if (table.Words[slot] == number) break;
          if (table.Words[slot] == 0) {
            table.Words[slot] = number;
            break;
          }
        }
        number = hash;
      }
    }
    // The smallest power of two of 64-bit words that gives at least
    // kFilterBitsPerWord bits a word, and two words at the least.
    std::size_t filterWords = 2;
    table.FilterShift = 63;
    while (filterWords * 64 < hashes.size() * kFilterBitsPerWord) filterWords *= 2, --table.FilterShift;
    table.Bits.assign(filterWords, 0);
    for (const uint64_t hash : hashes) table.Bits[hash >> table.FilterShift] |= Bits(hash, table.FilterShift);
  }

  dic.RangeFirst = rangeFirst;
  dic.RangeLast = rangeLast;
  dic.StartLetter = startLetter;
  dic.RangeMinLen = rangeMinLen;
  dic.RangeMaxLen = rangeMaxLen;
  dic.StartMinLen = startMinLen;
  dic.CurIndex = curIndex;
  dic.CurWord = std::move(curWord);
  dic.PrevWord = std::move(prevWord);
}

TRunProbe::~TRunProbe() = default;

bool TRunProbe::Contains(const char* run, std::size_t length) const {
  if (length < minLength_ || length - minLength_ >= tables_.size())
    throw std::out_of_range("run probe: a length it was not made for");
  const TTable& table = tables_[length - minLength_];
  if (table.None) return false;
  char lowered[255];
  uint64_t number = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned letter = LetterOf(run[i]);
    if (letter >= 26) return ContainsOdd(table, run, length);
    lowered[i] = static_cast<char>('a' + letter);
    number = number << 5 | (letter + 1);
  }
  const unsigned first = LetterOf(run[0]);
  if (!table.Covered[first]) return table.Walked[first].count(std::string(lowered, length)) > 0;
  if (table.Exact) return (table.Bits[number / 64] >> (number % 64)) & 1;
  const uint64_t hash = HashOfLetters(lowered, length, number);
  const uint64_t bits = Bits(hash, table.FilterShift);
  if ((table.Bits[hash >> table.FilterShift] & bits) != bits) return false;
  if (index_) return index_->Contains(std::string_view(lowered, length), static_cast<uint8_t>(length));
  const std::size_t mask = table.Words.size() - 1;
  for (std::size_t slot = hash >> table.WordShift;; slot = (slot + 1) & mask) {
    if (table.Words[slot] == number) return true;
    if (table.Words[slot] == 0) return false;
  }
}

void TRunProbe::FindWords(const char* text, std::size_t count, std::size_t length, bool backwards,
                          std::vector<std::size_t>& starts) const {
  if (length < minLength_ || length - minLength_ >= tables_.size())
    throw std::out_of_range("run probe: a length it was not made for");
  const TTable& table = tables_[length - minLength_];
  if (table.None || count == 0) return;
  char word[255];
  // The run at j as Contains reads it.
  const auto read = [&](std::size_t j) -> const char* {
    if (!backwards) return text + j;
    for (std::size_t b = 0; b < length; ++b) word[b] = text[j + length - 1 - b];
    return word;
  };
  if (length > kNumberedMaxLength) {
    for (std::size_t j = 0; j < count; ++j)
      if (Contains(read(j), length)) starts.push_back(j);
    return;
  }
  // The number of the last length bytes, as the run they make is read: read
  // forward, each byte's code comes in at the bottom and the first goes out
  // at the top; read back to front, the other way. The tables are read
  // through locals, which the appends cannot change.
  const unsigned top = 5 * static_cast<unsigned>(length - 1);
  const uint64_t mask = (uint64_t{1} << (5 * length)) - 1;
  uint32_t covered = 0;
  for (unsigned l = 0; l < 26; ++l) covered |= uint32_t{table.Covered[l]} << l;
  const bool allCovered = covered == (uint32_t{1} << 26) - 1;
  const uint64_t* const filter = table.Bits.data();
  const unsigned filterShift = table.FilterShift;
  const uint64_t* const words = table.Words.data();
  const std::size_t wordMask = table.Words.size() - 1;
  const unsigned wordShift = table.WordShift;
  const bool lookUp = index_ != nullptr, odd = skipWordCheck_;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
  const uint8_t* const codes = kCodes.data();
  const auto scan = [&](auto backwardsConstant, auto exactConstant, auto simpleConstant) {
    constexpr bool kBackwards = decltype(backwardsConstant)::value;
    constexpr bool kExact = decltype(exactConstant)::value;
    // Every letter covered and the word check on: a run with any byte but a
    // letter has a field of 0 in its number and is no word, so every byte is
    // taken alike, with no test of it, and only the runs that pass the
    // filter are looked at further.
    constexpr bool kSimple = decltype(simpleConstant)::value;
    uint64_t rolled = 0;
    std::size_t letters = 0;
    const std::size_t end = count + length - 1;
    // The run that ends at p passed the filter (or the exact table): its
    // number is a word's if it is in the words' table, or the lookup finds
    // it.
    const auto confirm = [&](std::size_t p, uint64_t number, uint64_t hash) {
      if (p + 1 < length) return;
      const std::size_t j = p + 1 - length;
      if (kExact) {
        starts.push_back(j);
      } else if (lookUp) {
        if (Contains(read(j), length)) starts.push_back(j);
      } else {
        for (std::size_t slot = hash >> wordShift;; slot = (slot + 1) & wordMask) {
          if (words[slot] == number) {
            starts.push_back(j);
            break;
          }
          if (words[slot] == 0) break;
        }
      }
    };
    for (std::size_t p = 0; p < end; ++p) {
      const uint64_t code = codes[bytes[p]];
      rolled = kBackwards ? rolled >> 5 | code << top : rolled << 5 | code;
      const uint64_t number = kBackwards ? rolled : rolled & mask;
      if constexpr (!kSimple) {
        letters = code != 0 ? letters + 1 : 0;
        // Fewer letters than a run, the passage's first bytes among them.
        if (letters < length) {
          if (odd && p + 1 >= length && Contains(read(p + 1 - length), length)) starts.push_back(p + 1 - length);
          continue;
        }
        if (!allCovered && !((covered >> ((number >> top) - 1)) & 1)) {
          if (Contains(read(p + 1 - length), length)) starts.push_back(p + 1 - length);
          continue;
        }
      }
      if constexpr (kExact) {
        if ((filter[number / 64] >> (number % 64)) & 1) [[unlikely]]
          confirm(p, number, 0);
      } else {
        const uint64_t hash = HashOfNumber(number);
        const uint64_t bits = Bits(hash, filterShift);
        if ((filter[hash >> filterShift] & bits) == bits) [[unlikely]]
          confirm(p, number, hash);
      }
    }
  };
  const bool simple = allCovered && !odd;
  if (simple && !table.Exact) {
    // Only the runs that pass the filter leave the loop, which is kept short:
    // a few operations a byte, two loads from the cache and one from the
    // filter, and one branch that is seldom taken. The runs that pass are
    // noted, a block at a time, and looked at after the block, so that the
    // loop calls nothing and keeps what it reads in registers.
    std::array<uint64_t, 256> shiftedCodes;
    for (std::size_t c = 0; c < 256; ++c) shiftedCodes[c] = uint64_t{kCodes[c]} << (backwards ? top : 0);
    const unsigned atShift = filterShift - kPatternShift;
    constexpr std::size_t kBlock = 1024;
    std::array<uint32_t, kBlock> passed;
    // The run that ends at p passed the filter: a word if the words' table
    // holds its number, or the lookup finds it.
    const auto confirm = [&](std::size_t p) {
      // The first bytes, with fewer than a run before them, are no word.
      if (p + 1 < length) return;
      const std::size_t j = p + 1 - length;
      uint64_t number = 0;
      for (std::size_t b = 0; b < length; ++b) {
        const uint64_t code = kCodes[bytes[backwards ? p - b : j + b]];
        if (code == 0) return;
        number = number << 5 | code;
      }
      if (lookUp) {
        if (Contains(read(j), length)) starts.push_back(j);
        return;
      }
      for (std::size_t slot = HashOfNumber(number) >> wordShift;; slot = (slot + 1) & wordMask) {
        if (words[slot] == number) {
          starts.push_back(j);
          return;
        }
        if (words[slot] == 0) return;
      }
    };
    const auto fast = [&](auto backwardsConstant) {
      constexpr bool kBackwards = decltype(backwardsConstant)::value;
      const unsigned char* const in = bytes;
      const uint64_t* const codesShifted = shiftedCodes.data();
      const uint64_t* const bitsOf = kPatternTable.data();
      const uint64_t* const filterWords = filter;
      const uint64_t runMask = mask;
      const unsigned shift = atShift;
      uint32_t* const note = passed.data();
      uint64_t run = 0;
      const std::size_t end = count + length - 1;
      for (std::size_t from = 0; from < end; from += kBlock) {
        const std::size_t to = std::min(end, from + kBlock);
        uint32_t noted = 0;
        for (std::size_t p = from; p < to; ++p) {
          const uint64_t code = codesShifted[in[p]];
          run = kBackwards ? run >> 5 | code : run << 5 | code;
          const uint64_t hash = HashOfNumber(kBackwards ? run : run & runMask);
          const uint64_t at = hash >> shift;
          const uint64_t bits = bitsOf[at & (kPatterns - 1)];
          if ((filterWords[at >> kPatternShift] & bits) == bits) [[unlikely]] {
            note[noted++] = static_cast<uint32_t>(p - from);
            // The words' table is asked after the block: its slot is on the
            // way by then.
            if (!lookUp) __builtin_prefetch(words + (hash >> wordShift));
          }
        }
        for (uint32_t k = 0; k < noted; ++k) confirm(from + note[k]);
      }
    };
    if (backwards) fast(std::true_type{});
    else fast(std::false_type{});
    return;
  }
  const auto withSimple = [&](auto backwardsConstant, auto exactConstant) {
    if (simple) scan(backwardsConstant, exactConstant, std::true_type{});
    else scan(backwardsConstant, exactConstant, std::false_type{});
  };
  if (table.Exact) {
    if (backwards) withSimple(std::true_type{}, std::true_type{});
    else withSimple(std::false_type{}, std::true_type{});
  } else {
    if (backwards) withSimple(std::true_type{}, std::false_type{});
    else withSimple(std::false_type{}, std::false_type{});
  }
}

bool TRunProbe::PassesWordCheck(const char* run, std::size_t length) const {
  if (length == 0 || static_cast<int64_t>(length) > maxWordLen_) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (LetterOf(run[i]) >= 26) return false;
  return true;
}

// A run with a byte that is no letter: no word unless the word check is
// skipped, and then the lookup's own rules on the bytes lowered.
bool TRunProbe::ContainsOdd(const TTable& table, const char* run, std::size_t length) const {
  if (!skipWordCheck_) return false;
  std::string word(run, length);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const auto first = static_cast<unsigned char>(word[0]);
  if (first < 'a' || first > 'z') return false;  // a lookup's walk of no letter finds nothing
  if (!table.Covered[first - 'a']) return table.Walked[first - 'a'].count(word) > 0;
  // Covered words hold no zero byte.
  if (word.find('\0') != std::string::npos) return false;
  return index_->Contains(word, static_cast<uint8_t>(length));
}

std::size_t TRunProbe::ByteSize() const {
  std::size_t bytes = sizeof *this + tables_.capacity() * sizeof(TTable);
  for (const TTable& table : tables_) {
    bytes += table.Bits.capacity() * sizeof(uint64_t);
    bytes += table.Words.capacity() * sizeof(uint64_t);
    for (const auto& walked : table.Walked)
      for (const std::string& word : walked) bytes += sizeof word + word.capacity() + 2 * sizeof(void*);
  }
  return bytes;
}
