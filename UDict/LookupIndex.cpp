// The lookup structures over the coded entries, which they read as
// EncodeEntry writes them.
#include "UDict/LookupIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "UDict/EntryFormat.h"

namespace {

// The prefix count of an entry that has its header byte.
inline std::size_t PrefixOf(std::string_view entry) { return EntryPrefix(static_cast<unsigned char>(entry[0])); }

inline void SetMarks(std::string_view entry, TWalkEnd& end) {
  const TEntryMarks marks = EntryMarks(static_cast<unsigned char>(entry[0]));
  end.MarksWritten = true;
  end.Mark40 = marks.Mark40;
  end.Mark20 = marks.Mark20;
  end.Mark10 = marks.Mark10;
}

}  // namespace

void TLookupIndex::ReserveRuns(const TStringList& entries, int32_t begin, int32_t end, Group& group) {
  // A word's length follows from the headers and suffix lengths alone,
  // without decoding.
  std::vector<uint32_t> counts;
  std::size_t length = 0;
  for (int32_t i = begin; i < end; ++i) {
    const std::string_view entry = entries[i];
    if (entry.empty()) break;
    length = std::min(PrefixOf(entry), length) + entry.size() - 1;
    if (length >= 256) continue;
    if (counts.size() <= length) counts.resize(length + 1);
    ++counts[length];
  }
  group.ByLength.resize(counts.size());
  for (std::size_t n = 1; n < counts.size(); ++n) {
    LengthRun& run = group.ByLength[n];
    run.Key.reserve(counts[n]);
    run.Position.reserve(counts[n]);
    if (n - 1 > kKeyBytes) run.Tail.reserve(counts[n] * (n - 1 - kKeyBytes));
  }
}

bool TLookupIndex::FollowsInOrder(std::string_view entry, const std::string& previous, char first) {
  if (entry.empty()) return false;
  // Covered entries share no more than the word before them has, so a
  // word's bytes can be traced back through the suffixes before it. The
  // word and the one before share their first prefix bytes, so their order
  // is that of what follows.
  const std::size_t prefix = PrefixOf(entry);
  const std::string_view suffix = entry.substr(1);
  return prefix <= previous.size() && suffix >= std::string_view(previous).substr(prefix) &&
         suffix.find('\0') == std::string_view::npos && (prefix != 0 || (!suffix.empty() && suffix[0] == first));
}

void TLookupIndex::AddRecord(Group& group, int32_t position, const std::string& word,
                             std::vector<uint64_t>& hashes) {
  if ((position - group.Begin) % kRestartInterval == 0) {
    group.RestartBytes += word;
    group.RestartEnds.push_back(static_cast<uint32_t>(group.RestartBytes.size()));
  }
  if (word.size() >= 256) return;
  if (group.ByLength.size() <= word.size()) group.ByLength.resize(word.size() + 1);
  LengthRun& run = group.ByLength[word.size()];
  const std::string_view rest = std::string_view(word).substr(1);
  run.Key.push_back(KeyOf(rest));
  if (rest.size() > kKeyBytes) run.Tail.append(rest.substr(kKeyBytes));
  run.Position.push_back(position);
  hashes.push_back(HashOf(word));
}

void TLookupIndex::FinishRun(LengthRun& run) {
  run.Key.shrink_to_fit();
  run.Tail.shrink_to_fit();
  run.Position.shrink_to_fit();
  if (run.Key.size() < kDirectoryMin) return;
  run.Directory.resize(kBucketsPerByte * kBucketsPerByte + 1);
  std::size_t next = 0;
  for (std::size_t r = 0; r < run.Key.size(); ++r)
    for (const std::size_t bucket = BucketOf(run.Key[r]); next <= bucket; ++next)
      run.Directory[next] = static_cast<uint32_t>(r);
  for (; next < run.Directory.size(); ++next) run.Directory[next] = static_cast<uint32_t>(run.Key.size());
}

void TLookupIndex::BuildGroup(const TStringList& entries, int letter, int32_t begin, int32_t end,
                              std::vector<uint64_t>& hashes) {
  Group& group = groups_[letter];
  group = Group();
  group.Begin = begin;
  group.End = end;
  if (begin < 0 || end < begin || end > entries.Count()) return;
  ReserveRuns(entries, begin, end, group);
  hashes.reserve(static_cast<std::size_t>(end - begin));
  const char first = static_cast<char>('a' + letter);
  std::string word;
  for (int32_t i = begin; i < end; ++i) {
    const std::string_view entry = entries[i];
    if (!FollowsInOrder(entry, word, first)) {
      // Not covered: lookups of this letter take the walk.
      hashes.clear();
      group = Group();
      group.Begin = begin;
      group.End = end;
      return;
    }
    DecodeEntryInPlace(word, entry);
    AddRecord(group, i, word, hashes);
  }
  group.Covered = true;
  group.LastWord = word;
  group.RestartBytes.shrink_to_fit();
  group.RestartEnds.shrink_to_fit();
  for (LengthRun& run : group.ByLength) FinishRun(run);
}

void TLookupIndex::Build(const TStringList& entries, const std::array<int32_t, 27>& letterIndex) {
  // The groups are independent of each other: a few threads build them side
  // by side, each letter by one thread, and the filter is laid over all.
  const auto count = static_cast<int32_t>(entries.Count());  // at most TStringList::kMaxCount
  std::array<std::vector<uint64_t>, 26> hashes;  // of each group's words in records
  std::atomic<int> nextLetter{0};
  const auto work = [&] {
    for (int letter; (letter = nextLetter++) < 26;)
      BuildGroup(entries, letter, letterIndex[letter], letter < 25 ? letterIndex[letter + 1] : count, hashes[letter]);
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < workers && count >= kParallelMin; ++t) threads.emplace_back(work);
    work();
  }
  std::size_t words = 0;
  for (const auto& h : hashes) words += h.size();
  filter_.assign(std::max<std::size_t>(1, (words * kFilterBitsPerWord + 63) / 64), 0);
  for (const auto& h : hashes)
    for (const uint64_t hash : h) filter_[FilterSlot(hash)] |= FilterBits(hash);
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

uint64_t TLookupIndex::HashOf(std::string_view word) {
  uint64_t hash = 0x243F6A8885A308D3ull ^ word.size();
  for (std::size_t i = 0; i < word.size(); i += 8) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, word.data() + i, std::min<std::size_t>(8, word.size() - i));
    hash = (hash ^ chunk) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 31);
}

std::size_t TLookupIndex::FilterSlot(uint64_t hash) const {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(hash >> 32) * filter_.size()) >> 32);
}

uint64_t TLookupIndex::FilterBits(uint64_t hash) {
  return (1ull << (hash & 63)) | (1ull << ((hash >> 6) & 63)) | (1ull << ((hash >> 12) & 63));
}

bool TLookupIndex::Contains(std::string_view target, uint8_t lengthByte) const {
  const Group& group = groups_[static_cast<unsigned char>(target[0]) - 'a'];
  if (target.size() != lengthByte || lengthByte >= group.ByLength.size()) return false;
  const uint64_t hash = HashOf(target);
  const uint64_t bits = FilterBits(hash);
  if ((filter_[FilterSlot(hash)] & bits) != bits) return false;
  const LengthRun& run = group.ByLength[lengthByte];
  const std::size_t width = lengthByte - 1u;
  const std::size_t lo = LowerBound(run, target, width);
  if (lo >= run.Key.size() || run.Key[lo] != KeyOf(target.substr(1))) return false;
  const std::size_t tailWidth = width > kKeyBytes ? width - kKeyBytes : 0;
  return std::string_view(run.Tail.data() + lo * tailWidth, tailWidth) ==
         (width > kKeyBytes ? target.substr(1 + kKeyBytes) : std::string_view());
}

uint64_t TLookupIndex::KeyOf(std::string_view rest) {
  uint64_t key = 0;
  for (std::size_t b = 0; b < kKeyBytes; ++b)
    key = (key << 8) | (b < rest.size() ? static_cast<unsigned char>(rest[b]) : 0u);
  return key;
}

std::size_t TLookupIndex::BucketOf(uint64_t key) {
  const auto map = [](unsigned byte) -> std::size_t { return byte < 'a' ? 0 : byte <= 'z' ? byte - 'a' + 1 : 27; };
  return map(static_cast<unsigned>(key >> 56)) * kBucketsPerByte + map(static_cast<unsigned>(key >> 48) & 0xFF);
}

void TLookupIndex::WordBefore(const TStringList& entries, const Group& group, int32_t position,
                              const std::string& next, std::string& word) const {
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
  word.assign(group.RestartBytes, from, group.RestartEnds[restart] - from);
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
    if (stop > group.Begin)
      WordBefore(entries, group, stop - 1, end.CurWord, end.PrevWord);
    else
      end.PrevWord.clear();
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
  std::size_t bytes = sizeof *this + filter_.capacity() * sizeof(uint64_t);
  for (const Group& group : groups_) {
    bytes += group.RestartBytes.capacity() + group.RestartEnds.capacity() * sizeof(uint32_t) +
             group.ByLength.capacity() * sizeof(LengthRun);
    bytes += group.LastWord.capacity();
    for (const LengthRun& run : group.ByLength)
      bytes += run.Key.capacity() * sizeof(uint64_t) + run.Tail.capacity() + run.Position.capacity() * sizeof(int32_t) +
               run.Directory.capacity() * sizeof(uint32_t);
  }
  return bytes;
}
