// The lookup structures over the coded entries, which they read as
// EncodeEntry writes them.
#include "UDict/LookupIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "UDict/EntryFormat.h"
#include "toolkit/Threads.h"

namespace {

// The prefix count of an entry that has its header byte.
inline std::size_t PrefixOf(std::string_view entry) { return EntryPrefix(static_cast<unsigned char>(entry[0])); }

// The eight bytes at p as a little-endian number.
inline uint64_t LoadWhole(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The n bytes at p (1 to 7) as a little-endian number, the bytes above them
// zero: read in two overlapping pieces, without a copy through memory.
inline uint64_t LoadShort(const char* p, std::size_t n) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  if (n >= 4) {
    const uint64_t low = uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24;
    const unsigned char* h = b + n - 4;
    const uint64_t high = uint64_t{h[0]} | uint64_t{h[1]} << 8 | uint64_t{h[2]} << 16 | uint64_t{h[3]} << 24;
    return low | high << (8 * (n - 4));
  }
  return uint64_t{b[0]} | uint64_t{b[n / 2]} << (8 * (n / 2)) | uint64_t{b[n - 1]} << (8 * (n - 1));
}

// The hash that places a word in the filter, eight bytes at a time.
inline uint64_t HashBytes(std::string_view word) {
  uint64_t hash = 0x243F6A8885A308D3ull ^ word.size();
  const char* p = word.data();
  std::size_t n = word.size();
  const auto mix = [&](uint64_t chunk) {
    hash = (hash ^ chunk) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  for (; n >= 8; p += 8, n -= 8) mix(LoadWhole(p));
  if (n > 0) mix(LoadShort(p, n));
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 31);
}

inline uint64_t KeyBytes(std::string_view rest) {
  // The bytes read as a little-endian number and turned round, so that the
  // first byte is the highest.
  if (rest.size() >= 8) return __builtin_bswap64(LoadWhole(rest.data()));
  return rest.empty() ? 0 : __builtin_bswap64(LoadShort(rest.data(), rest.size()));
}

// FollowsInOrder's test, in one pass over the suffix. Covered entries share
// no more than the word before them has, so a word's bytes can be traced
// back through the suffixes before it. The word and the one before share
// their first prefix bytes, so their order is that of what follows: the
// suffix must not sort below the rest of the word before (unsigned bytes, a
// text before its continuations). When out is given, the suffix is written
// there as it is read; out may be where the word before has its bytes after
// the prefix, each of which is read before it is written over.
inline bool CheckFollows(std::string_view entry, std::string_view previous, char first, char* out) {
  if (entry.empty()) return false;
  const std::size_t prefix = PrefixOf(entry);
  if (prefix > previous.size()) return false;
  const auto* suffix = reinterpret_cast<const unsigned char*>(entry.data()) + 1;
  const std::size_t n = entry.size() - 1;
  if (prefix == 0 && (n == 0 || entry[1] != first)) return false;
  const auto* rest = reinterpret_cast<const unsigned char*>(previous.data()) + prefix;
  const std::size_t m = previous.size() - prefix;
  bool equalSoFar = true;  // the suffix's bytes so far equal the rest's
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char c = suffix[k];
    if (c == 0) return false;
    if (equalSoFar) {
      if (k >= m) {
        equalSoFar = false;  // the rest is a beginning of the suffix
      } else if (c != rest[k]) {
        if (c < rest[k]) return false;
        equalSoFar = false;
      }
    }
    if (out) out[k] = static_cast<char>(c);
  }
  // A suffix equal to a beginning of the rest sorts below it unless whole.
  return !equalSoFar || n >= m;
}

inline void SetMarks(std::string_view entry, TWalkEnd& end) {
  const TEntryMarks marks = EntryMarks(static_cast<unsigned char>(entry[0]));
  end.MarksWritten = true;
  end.Mark40 = marks.Mark40;
  end.Mark20 = marks.Mark20;
  end.Mark10 = marks.Mark10;
}

}  // namespace

struct TLookupIndex::GroupPlan {
  // False when the group's bounds are no range of entries or an entry has
  // no header: the group cannot be covered.
  bool Possible = false;
  int32_t Begin = 0;
  int32_t End = 0;
  std::array<uint32_t, 256> Counts{};  // words of each length below 256
  std::size_t Lengths = 0;             // one past the longest of them
  std::size_t Words = 0;
  std::size_t RestartBytes = 0;
  std::size_t LongestEntry = 0;
  std::size_t Offset = 0;  // where the group's arrays start in the block
  std::size_t Bytes = 0;   // and the room they take
};

namespace {

// Hands out consecutive arrays of a block, each on an 8-byte boundary; with
// no block it only adds up their room.
class TCarver {
 public:
  explicit TCarver(std::byte* base) : base_(base) {}
  template <class T>
  std::span<T> Take(std::size_t n) {
    static_assert(alignof(T) <= 8);
    used_ = (used_ + 7) / 8 * 8;
    const std::size_t at = used_;
    used_ += n * sizeof(T);
    if (!base_ || n == 0) return {};
    return {reinterpret_cast<T*>(base_ + at), n};
  }
  std::size_t Used() const { return (used_ + 7) / 8 * 8; }

 private:
  std::byte* base_;
  std::size_t used_ = 0;
};

}  // namespace

void TLookupIndex::PlanGroup(const TStringList& entries, int32_t begin, int32_t end, GroupPlan& plan) {
  plan = GroupPlan();
  plan.Begin = begin;
  plan.End = end;
  if (begin < 0 || end < begin || end > entries.Count()) return;
  // A word's length follows from the headers and suffix lengths alone,
  // without decoding; in a group that turns out covered these are the
  // lengths that the decoded words have.
  std::size_t length = 0;
  for (int32_t i = begin; i < end; ++i) {
    const std::string_view entry = entries[i];
    if (entry.empty()) return;
    length = std::min(PrefixOf(entry), length) + entry.size() - 1;
    plan.LongestEntry = std::max(plan.LongestEntry, entry.size());
    if ((i - begin) % kRestartInterval == 0) plan.RestartBytes += length;
    if (length >= 256) continue;
    ++plan.Counts[length];
    plan.Lengths = std::max(plan.Lengths, length + 1);
  }
  for (const uint32_t n : plan.Counts) plan.Words += n;
  plan.Possible = true;
  Group measured;
  plan.Bytes = LayOut(plan, nullptr, measured);
}

std::size_t TLookupIndex::LayOut(const GroupPlan& plan, std::byte* base, Group& group) {
  TCarver carver(base);
  group.Filter = carver.Take<uint64_t>(std::max<std::size_t>(1, (plan.Words * kFilterBitsPerWord + 63) / 64));
  const std::size_t restarts =
      (static_cast<std::size_t>(plan.End - plan.Begin) + kRestartInterval - 1) / kRestartInterval;
  group.RestartEnds = carver.Take<uint32_t>(restarts);
  if (base) group.ByLength.resize(plan.Lengths);
  for (std::size_t n = 1; n < plan.Lengths; ++n) {
    LengthRun run;
    const std::size_t count = plan.Counts[n];
    run.Key = carver.Take<uint64_t>(count);
    run.Position = carver.Take<int32_t>(count);
    if (count >= kDirectoryMin) run.Directory = carver.Take<uint32_t>(kDirectorySize);
    if (n - 1 > kKeyBytes) run.Tail = carver.Take<char>(count * (n - 1 - kKeyBytes));
    if (base) group.ByLength[n] = run;
  }
  group.RestartBytes = carver.Take<char>(plan.RestartBytes);
  return carver.Used();
}

bool TLookupIndex::FollowsInOrder(std::string_view entry, std::string_view previous, char first) {
  return CheckFollows(entry, previous, first, nullptr);
}

bool TLookupIndex::FollowsInOrder(std::string_view entry, std::string_view previous, char first, char* out) {
  return CheckFollows(entry, previous, first, out);
}

void TLookupIndex::FinishRun(LengthRun& run) {
  if (run.Directory.empty()) return;
  std::size_t next = 0;
  for (std::size_t r = 0; r < run.Key.size(); ++r)
    for (const std::size_t bucket = BucketOf(run.Key[r]); next <= bucket; ++next)
      run.Directory[next] = static_cast<uint32_t>(r);
  for (; next < run.Directory.size(); ++next) run.Directory[next] = static_cast<uint32_t>(run.Key.size());
}

void TLookupIndex::FillGroup(const TStringList& entries, int letter, const GroupPlan& plan) {
  Group& group = groups_[letter];
  group = Group();
  group.Begin = plan.Begin;
  group.End = plan.End;
  if (!plan.Possible) return;
  LayOut(plan, block_.Data() + plan.Offset, group);
  const auto uncover = [&] {
    // Lookups of this letter take the walk.
    group = Group();
    group.Begin = plan.Begin;
    group.End = plan.End;
  };
  const char first = static_cast<char>('a' + letter);
  // The word being decoded. A word takes at most kMaxPrefix bytes of the
  // one before, so it fits with the longest entry.
  std::vector<char> buffer(plan.LongestEntry + kMaxPrefix);
  char* const word = buffer.data();
  std::size_t length = 0;
  std::array<uint32_t, 256> filled{};
  std::size_t restart = 0, restartUsed = 0;
  for (int32_t i = plan.Begin; i < plan.End; ++i) {
    const std::string_view entry = entries[i];
    const std::size_t prefix = entry.empty() ? 0 : PrefixOf(entry);
    if (!CheckFollows(entry, std::string_view(word, length), first, word + prefix)) return uncover();
    length = prefix + entry.size() - 1;
    if ((i - plan.Begin) % kRestartInterval == 0) {
      if (restart >= group.RestartEnds.size() || length > group.RestartBytes.size() - restartUsed) return uncover();
      std::memcpy(group.RestartBytes.data() + restartUsed, word, length);
      restartUsed += length;
      group.RestartEnds[restart++] = static_cast<uint32_t>(restartUsed);
    }
    if (length >= 256) continue;
    // The counts were made from the same headers; a covered group fills
    // exactly the room that they gave.
    if (length >= group.ByLength.size() || filled[length] >= group.ByLength[length].Key.size()) return uncover();
    LengthRun& run = group.ByLength[length];
    const std::size_t r = filled[length]++;
    const std::string_view rest(word + 1, length - 1);
    run.Key[r] = KeyOf(rest);
    run.Position[r] = i;
    if (rest.size() > kKeyBytes) {
      const std::size_t tailWidth = rest.size() - kKeyBytes;
      std::memcpy(run.Tail.data() + r * tailWidth, rest.data() + kKeyBytes, tailWidth);
    }
    const uint64_t hash = HashOf(std::string_view(word, length));
    group.Filter[FilterSlot(hash, group.Filter.size())] |= FilterBits(hash);
  }
  for (std::size_t n = 0; n < group.ByLength.size(); ++n)
    if (filled[n] != group.ByLength[n].Key.size()) return uncover();
  group.Covered = true;
  group.LastWord.assign(word, length);
  for (LengthRun& run : group.ByLength) FinishRun(run);
}

void TLookupIndex::Build(const TStringList& entries, const std::array<int32_t, 27>& letterIndex) {
  // The groups are independent of each other. A crew counts every group's
  // words, the arrays of all are laid out in one block, and the crew fills
  // them, each group by one thread, the largest groups first so that the
  // last to finish are small.
  built_ = false;
  for (Group& group : groups_) group = Group();
  block_ = TLargeBlock();
  const auto count = static_cast<int32_t>(entries.Count());  // at most TStringList::kMaxCount
  const auto bounds = [&](int letter) {
    return std::pair(letterIndex[letter], letter < 25 ? letterIndex[letter + 1] : count);
  };
  std::array<int, 26> order;
  std::array<int64_t, 26> sizes;
  for (int letter = 0; letter < 26; ++letter) {
    order[letter] = letter;
    const auto [begin, end] = bounds(letter);
    sizes[letter] = static_cast<int64_t>(end) - begin;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sizes[a] > sizes[b]; });

  std::vector<GroupPlan> plans(26);
  std::exception_ptr failure;
  TThreadCrew crew(count < kParallelMin ? 1u : std::min(UsableCores(), 26u));
  try {
    crew.ForEach(26, [&](std::size_t k) {
      const auto [begin, end] = bounds(order[k]);
      PlanGroup(entries, begin, end, plans[order[k]]);
    });
    std::size_t total = 0;
    for (GroupPlan& plan : plans) {
      plan.Offset = total;
      total += plan.Possible ? plan.Bytes : 0;
    }
    block_ = TLargeBlock(total);
    crew.ForEach(26, [&](std::size_t k) { FillGroup(entries, order[k], plans[order[k]]); });
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    for (Group& group : groups_) group = Group();
    block_ = TLargeBlock();
    std::rethrow_exception(failure);
  }
  builtVersion_ = entries.Version();
  builtIndex_ = letterIndex;
  built_ = true;
}

bool TLookupIndex::IsCurrentFor(const TStringList& entries, const std::array<int32_t, 27>& letterIndex) const {
  return built_ && builtVersion_ == entries.Version() && builtIndex_ == letterIndex;
}

bool TLookupIndex::Covers(unsigned char letter) const {
  return letter >= 'a' && letter <= 'z' && groups_[letter - 'a'].Covered;
}

std::size_t TLookupIndex::LowerBound(const LengthRun& run, std::string_view target, std::size_t width) {
  const std::string_view rest = target.substr(1);
  const std::size_t tailWidth = width > kKeyBytes ? width - kKeyBytes : 0;
  const std::string_view restTail = rest.size() > kKeyBytes ? rest.substr(kKeyBytes) : std::string_view();
  const uint64_t key = KeyOf(rest);
  // Keys that differ order their words; equal keys mean equal first bytes
  // and the tails decide.
  const auto below = [&](std::size_t i) {
    if (run.Key[i] != key) return run.Key[i] < key;
    return std::string_view(run.Tail.data() + i * tailWidth, tailWidth) < restTail;
  };
  std::size_t lo = 0, n = run.Key.size();
  if (!run.Directory.empty()) {
    const std::size_t bucket = BucketOf(key);
    lo = run.Directory[bucket];
    n = run.Directory[bucket + 1] - lo;
  }
  while (n > 0) {
    const std::size_t half = n / 2;
    if (below(lo + half)) {
      lo += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  return lo;
}

uint64_t TLookupIndex::HashOf(std::string_view word) { return HashBytes(word); }

std::size_t TLookupIndex::FilterSlot(uint64_t hash, std::size_t filterWords) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(hash >> 32) * filterWords) >> 32);
}

uint64_t TLookupIndex::FilterBits(uint64_t hash) {
  return (1ull << (hash & 63)) | (1ull << ((hash >> 6) & 63)) | (1ull << ((hash >> 12) & 63));
}

bool TLookupIndex::Contains(std::string_view target, uint8_t lengthByte) const {
  const Group& group = groups_[static_cast<unsigned char>(target[0]) - 'a'];
  if (target.size() != lengthByte || lengthByte >= group.ByLength.size()) return false;
  const uint64_t hash = HashOf(target);
  const uint64_t bits = FilterBits(hash);
  if ((group.Filter[FilterSlot(hash, group.Filter.size())] & bits) != bits) return false;
  const LengthRun& run = group.ByLength[lengthByte];
  const std::size_t width = lengthByte - 1u;
  const std::size_t lo = LowerBound(run, target, width);
  if (lo >= run.Key.size() || run.Key[lo] != KeyOf(target.substr(1))) return false;
  const std::size_t tailWidth = width > kKeyBytes ? width - kKeyBytes : 0;
  return std::string_view(run.Tail.data() + lo * tailWidth, tailWidth) ==
         (width > kKeyBytes ? target.substr(1 + kKeyBytes) : std::string_view());
}

uint64_t TLookupIndex::KeyOf(std::string_view rest) { return KeyBytes(rest); }

std::size_t TLookupIndex::BucketOf(uint64_t key) {
  // The buckets must follow the keys' order. A first byte outside a to z
  // stands for many bytes, so the second byte orders only within one of a
  // to z: keys whose first byte lies below a, or above z, share one bucket.
  const auto map = [](unsigned byte) -> std::size_t { return byte < 'a' ? 0 : byte <= 'z' ? byte - 'a' + 1 : 27; };
  const std::size_t first = map(static_cast<unsigned>(key >> 56));
  if (first == 0 || first == 27) return first * kBucketsPerByte;
  return first * kBucketsPerByte + map(static_cast<unsigned>(key >> 48) & 0xFF);
}

void TLookupIndex::WordBefore(const TStringList& entries, const Group& group, int32_t position, const std::string& next,
                              std::string& word) const {
  const std::string_view entry = entries[position];
  const std::size_t prefix = PrefixOf(entry);
  const std::string_view suffix = entry.substr(1);
  // The next word shares its first bytes with this one.
  const std::size_t known = PrefixOf(entries[position + 1]);
  word.assign(next, 0, known);
  word.resize(prefix + suffix.size());
  std::copy(suffix.begin(), suffix.end(), word.begin() + static_cast<std::ptrdiff_t>(prefix));
  // Bytes known to prefix come from the words before, each of which agrees
  // with this one up to its own successor's prefix.
  std::size_t need = prefix;
  int steps = 0;
  for (int32_t j = position - 1; need > known; --j) {
    if (++steps > kRestartInterval) {
      WordAt(entries, group, position, word);
      return;
    }
    const std::string_view before = entries[j];
    const std::size_t k = PrefixOf(before);
    for (std::size_t pos = std::max(known, k); pos < need; ++pos) word[pos] = before[1 + pos - k];
    need = std::min(need, k);
  }
}

void TLookupIndex::WordAt(const TStringList& entries, const Group& group, int32_t position, std::string& word) const {
  const int32_t restart = (position - group.Begin) / kRestartInterval;
  const uint32_t from = restart == 0 ? 0 : group.RestartEnds[restart - 1];
  word.assign(group.RestartBytes.data() + from, group.RestartEnds[restart] - from);
  for (int32_t i = group.Begin + restart * kRestartInterval + 1; i <= position; ++i)
    DecodeEntryInPlace(word, entries[i]);
}

void TLookupIndex::Find(const TStringList& entries, std::string_view target, uint8_t lengthByte, TWalkEnd& end) const {
  const Group& group = groups_[static_cast<unsigned char>(target[0]) - 'a'];
  end.Found = false;
  end.MarksWritten = false;

  // The stop: the first word of this length that is not below the target.
  int32_t stop = -1;
  if (lengthByte > 0 && lengthByte < group.ByLength.size()) {
    const LengthRun& run = group.ByLength[lengthByte];
    const std::size_t width = lengthByte - 1u;
    const std::size_t lo = LowerBound(run, target, width);
    if (lo < run.Key.size()) {
      stop = run.Position[lo];
      const std::size_t tailWidth = width > kKeyBytes ? width - kKeyBytes : 0;
      end.CurWord.assign(1, target[0]);
      for (std::size_t b = 0; b < std::min(width, kKeyBytes); ++b)
        end.CurWord += static_cast<char>(run.Key[lo] >> (8 * (kKeyBytes - 1 - b)));
      end.CurWord.append(run.Tail.data() + lo * tailWidth, tailWidth);
      end.Found = end.CurWord.size() == target.size() && end.CurWord == target;
    }
  }

  if (stop >= 0) {
    end.CurIndex = stop;
    SetMarks(entries[stop], end);
    if (stop > group.Begin) WordBefore(entries, group, stop - 1, end.CurWord, end.PrevWord);
    else end.PrevWord.clear();
    return;
  }
  // No such word: the walk runs through the group and steps past its end.
  end.CurIndex = group.End;
  end.CurWord.clear();
  if (group.End > group.Begin) {
    SetMarks(entries[group.End - 1], end);
    end.PrevWord = group.LastWord;
  } else {
    end.PrevWord.clear();
  }
}

std::size_t TLookupIndex::ByteSize() const {
  std::size_t bytes = sizeof *this + block_.Size();
  for (const Group& group : groups_) bytes += group.ByLength.capacity() * sizeof(LengthRun) + group.LastWord.capacity();
  return bytes;
}

void TLookupIndex::ForEachWord(std::size_t length, const std::function<void(std::string_view)>& take) const {
  if (length == 0 || length > 255) return;
  std::string word(length, '\0');
  const std::size_t width = length - 1;
  const std::size_t keyWidth = std::min(width, kKeyBytes);
  const std::size_t tailWidth = width - keyWidth;
  for (int letter = 0; letter < 26; ++letter) {
    const Group& group = groups_[letter];
    if (!group.Covered || length >= group.ByLength.size()) continue;
    const LengthRun& run = group.ByLength[length];
    word[0] = static_cast<char>('a' + letter);
    for (std::size_t r = 0; r < run.Key.size(); ++r) {
      for (std::size_t b = 0; b < keyWidth; ++b)
        word[1 + b] = static_cast<char>(run.Key[r] >> (8 * (kKeyBytes - 1 - b)));
      if (tailWidth > 0) std::memcpy(word.data() + 1 + kKeyBytes, run.Tail.data() + r * tailWidth, tailWidth);
      take(word);
    }
  }
}
