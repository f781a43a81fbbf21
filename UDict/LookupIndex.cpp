#include "UDict/LookupIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// Decodes entry in place: word holds the previous word on entry and the
// entry's word on return. The entry has at least its header byte.
inline void DecodeInPlace(std::string& word, std::string_view entry) {
  const std::size_t prefix = static_cast<unsigned char>(entry[0]) & 0x0F;
  if (prefix < word.size()) word.resize(prefix);
  word.append(entry.data() + 1, entry.size() - 1);
}

inline void SetMarks(std::string_view entry, TWalkEnd& end) {
  const auto header = static_cast<unsigned char>(entry[0]);
  end.MarksWritten = true;
  end.Mark40 = header & 0x40;
  end.Mark20 = header & 0x20;
  end.Mark10 = header & 0x10;
}

}  // namespace

void TLookupIndex::Build(const TStringList& entries, const std::array<int32_t, 27>& letterIndex) {
  const int32_t count = entries.Count();
  std::string word;
  std::string prev;
  for (int letter = 0; letter < 26; ++letter) {
    Group& group = groups_[letter];
    group = Group();
    const int32_t begin = letterIndex[letter];
    const int32_t end = letter < 25 ? letterIndex[letter + 1] : count;
    group.Begin = begin;
    group.End = end;
    if (begin < 0 || end < begin || end > count) continue;
    const char first = static_cast<char>('a' + letter);
    bool ordered = true;
    word.clear();
    for (int32_t i = begin; i < end && ordered; ++i) {
      const std::string_view entry = entries[i];
      if (entry.empty()) {
        ordered = false;
        break;
      }
      prev.swap(word);
      word = prev;
      DecodeInPlace(word, entry);
      if (word.empty() || word[0] != first || std::string_view(word) < std::string_view(prev)) {
        ordered = false;
        break;
      }
      if ((i - begin) % kRestartInterval == 0) {
        group.RestartBytes += word;
        group.RestartEnds.push_back(static_cast<uint32_t>(group.RestartBytes.size()));
      }
      if (word.size() < 256) {
        if (group.ByLength.size() <= word.size()) group.ByLength.resize(word.size() + 1);
        LengthRun& run = group.ByLength[word.size()];
        run.Rest.append(word, 1, std::string::npos);
        run.Position.push_back(i);
      }
    }
    if (!ordered) {
      group = Group();
      group.Begin = begin;
      group.End = end;
      continue;
    }
    group.Covered = true;
    group.RestartBytes.shrink_to_fit();
    group.RestartEnds.shrink_to_fit();
    for (LengthRun& run : group.ByLength) {
      run.Rest.shrink_to_fit();
      run.Position.shrink_to_fit();
    }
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

void TLookupIndex::WordAt(const TStringList& entries, const Group& group, int32_t position, std::string& word) const {
  const int32_t restart = (position - group.Begin) / kRestartInterval;
  const uint32_t from = restart == 0 ? 0 : group.RestartEnds[restart - 1];
  word.assign(group.RestartBytes, from, group.RestartEnds[restart] - from);
  for (int32_t i = group.Begin + restart * kRestartInterval + 1; i <= position; ++i) DecodeInPlace(word, entries[i]);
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
    const std::string_view rest = target.substr(1);
    const std::size_t n = run.Position.size();
    const char* base = run.Rest.data();
    // Lower bound over the records: rest of record < rest of target.
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (std::string_view(base + mid * width, width) < rest)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo < n) {
      stop = run.Position[lo];
      end.Found = rest.size() == width && std::memcmp(base + lo * width, rest.data(), width) == 0;
      end.CurWord.assign(1, target[0]);
      end.CurWord.append(base + lo * width, width);
    }
  }

  if (stop >= 0) {
    end.CurIndex = stop;
    SetMarks(entries[stop], end);
    if (stop > group.Begin)
      WordAt(entries, group, stop - 1, end.PrevWord);
    else
      end.PrevWord.clear();
    return;
  }
  // No such word: the walk runs through the group and steps past its end.
  end.CurIndex = group.End;
  end.CurWord.clear();
  if (group.End > group.Begin) {
    SetMarks(entries[group.End - 1], end);
    WordAt(entries, group, group.End - 1, end.PrevWord);
  } else {
    end.PrevWord.clear();
  }
}

std::size_t TLookupIndex::ByteSize() const {
  std::size_t bytes = sizeof *this;
  for (const Group& group : groups_) {
    bytes += group.RestartBytes.capacity() + group.RestartEnds.capacity() * sizeof(uint32_t) +
             group.ByLength.capacity() * sizeof(LengthRun);
    for (const LengthRun& run : group.ByLength) bytes += run.Rest.capacity() + run.Position.capacity() * sizeof(int32_t);
  }
  return bytes;
}
