// A table that many threads fill and read at once. Each key's value is made
// once (when two threads ask for a new key at the same moment, both make it
// and the first is kept), then never changed or moved, so that a reference
// to it stays good for the table's life. The keys are spread over shards,
// each under a lock of its own and held only to find or to insert, so that
// threads seldom wait for one another and never while a value is made.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A hash of strings that can be asked with a view.
struct TStringViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

namespace shared_table {

// The shards of a table, chosen by a hash's high bits.
inline constexpr std::size_t kShardBits = 6, kShards = std::size_t{1} << kShardBits, kShardShift = 64 - kShardBits;

// Every bit of the hash stirred into every other, so that a hash that is
// the key itself (a number) spreads over the shards and the slots too.
inline std::size_t Mixed(std::uint64_t h) {
  h = (h ^ h >> 30) * 0xbf58476d1ce4e5b9;
  h = (h ^ h >> 27) * 0x94d049bb133111eb;
  return static_cast<std::size_t>(h ^ h >> 31);
}

// A shard's items in an open table by their hashes: each slot a hash with
// its lowest bit set (0 for a free slot; the bits above choose its first
// slot) and its item, at most half of the slots full, so that a look-up
// reads a slot or two, not a bucket and a chain of nodes.
template <typename T>
class TOpenSlots {
 public:
  // The item of hash for which same(item) holds, or nullptr.
  template <typename Same>
  const T* Find(std::size_t hash, Same&& same) const {
    if (marks_.empty()) return nullptr;
    const std::size_t mask = marks_.size() - 1, mark = hash | 1;
    for (std::size_t at = (mark >> 1) & mask; marks_[at] != 0; at = (at + 1) & mask)
      if (marks_[at] == mark && same(items_[at])) return &items_[at];
    return nullptr;
  }
  // Puts in item of hash, which none held is the same as.
  void Add(std::size_t hash, T item) {
    if (2 * (size_ + 1) > marks_.size()) Grow();
    Place(marks_, items_, hash | 1, std::move(item));
    ++size_;
  }
  // f(item) for every item held.
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t at = 0; at < marks_.size(); ++at)
      if (marks_[at] != 0) f(items_[at]);
  }

 private:
  static void Place(std::vector<std::size_t>& marks, std::vector<T>& items, std::size_t mark, T&& item) {
    const std::size_t mask = marks.size() - 1;
    std::size_t at = (mark >> 1) & mask;
    while (marks[at] != 0) at = (at + 1) & mask;
    marks[at] = mark;
    items[at] = std::move(item);
  }
  // Twice the slots, each item placed again by its hash.
  void Grow() {
    const std::size_t room = std::max<std::size_t>(16, 2 * marks_.size());
    std::vector<std::size_t> marks(room, 0);
    std::vector<T> items(room);
    for (std::size_t from = 0; from < marks_.size(); ++from)
      if (marks_[from] != 0) Place(marks, items, marks_[from], std::move(items_[from]));
    marks_ = std::move(marks);
    items_ = std::move(items);
  }

  std::vector<std::size_t> marks_;
  std::vector<T> items_;
  std::size_t size_ = 0;
};

}  // namespace shared_table

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class TSharedTable {
 public:
  // The value of key; when there is none, make() (called with no lock held)
  // makes it. A key of another type than Key is asked as it is when Hash
  // and the table's comparison take it, and turned into a Key to insert.
  template <typename K, typename Make>
  const Value& Get(const K& key, Make&& make) {
    const std::size_t hash = shared_table::Mixed(Hash{}(key));
    TShard& shard = shards_[hash >> shared_table::kShardShift];
    {
      const std::lock_guard lock(shard.Mutex);
      if (const Value* held = shard.Find(key, hash)) return *held;
    }
    Value value = make();
    const std::lock_guard lock(shard.Mutex);
    if (const Value* held = shard.Find(key, hash)) return *held;
    TEntry& entry = shard.Entries.emplace_back(Key(key), std::move(value));
    shard.Places.Add(hash, &entry);
    return entry.second;
  }

 private:
  using TEntry = std::pair<const Key, Value>;
  // The entries, in a deque, where they never move, and the open table of
  // where they stand.
  struct TShard {
    std::mutex Mutex;
    std::deque<TEntry> Entries;
    shared_table::TOpenSlots<TEntry*> Places;

    template <typename K>
    const Value* Find(const K& key, std::size_t hash) const {
      TEntry* const* place = Places.Find(hash, [&](const TEntry* entry) { return entry->first == key; });
      return place ? &(*place)->second : nullptr;
    }
  };
  std::array<TShard, shared_table::kShards> shards_;
};

// A thread's recent answers of a shared table, each a key and a pointer to
// its value there, in N slots chosen by the key's hash: asked before the
// table, they keep its most asked keys from holding their shards' locks
// busy. Owner tells whose table they are of: a slot is good only for the
// owner it was filled for (a new owner empties them all).
template <typename Key, typename Value, std::size_t N>
class TRecentAnswers {
 public:
  template <typename K, typename Ask>
  const Value& Get(std::uint64_t owner, const K& key, std::size_t hash, Ask&& ask) {
    if (owner != owner_) {
      slots_.fill({});
      owner_ = owner;
    }
    std::pair<Key, const Value*>& slot = slots_[hash % N];
    if (slot.second && slot.first == key) return *slot.second;
    const Value& value = ask();
    slot.first = key;
    slot.second = &value;
    return value;
  }

 private:
  std::uint64_t owner_ = 0;
  std::array<std::pair<Key, const Value*>, N> slots_{};
};

// A set that many threads add to at once, its keys spread over shards as
// TSharedTable's are; asked (Find) only once no thread adds. Each shard is
// an open table of keys and their hashes, not a node for each key: a set
// may hold hundreds of thousands, made and let go on every ranking.
template <typename Key, typename Hash = std::hash<Key>>
class TSharedSet {
 public:
  void Insert(const Key& key) {
    const std::size_t hash = shared_table::Mixed(Hash{}(key));
    TShard& shard = ShardOf(hash);
    const std::lock_guard lock(shard.Mutex);
    shard.Insert(key, hash);
  }
  // The key held that equals key, or nullptr.
  template <typename K>
  const Key* Find(const K& key) const {
    const std::size_t hash = shared_table::Mixed(Hash{}(key));
    return shards_[hash >> shared_table::kShardShift].Keys.Find(hash, [&](const Key& held) { return held == key; });
  }
  // Keys to insert, gathered by one thread and inserted a batch at a time:
  // each shard's lock is taken once for all of a batch's keys that fall to
  // it, where many threads inserting one key at a time queue at the locks.
  // The keys are in the set once the batch fills, or once Flush is called.
  class TBatch {
   public:
    explicit TBatch(TSharedSet& set) : set_(&set) {}
    void Insert(const Key& key) {
      keys_.emplace_back(shared_table::Mixed(Hash{}(key)), key);
      if (keys_.size() == kBatch) Flush();
    }
    void Flush() {
      // By their shards, the high bits of their hashes.
      std::sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t from = 0, to = 0; from < keys_.size(); from = to) {
        TShard& shard = set_->ShardOf(keys_[from].first);
        const std::lock_guard lock(shard.Mutex);
        for (to = from; to < keys_.size() && &set_->ShardOf(keys_[to].first) == &shard; ++to)
          shard.Insert(keys_[to].second, keys_[to].first);
      }
      keys_.clear();
    }

   private:
    static constexpr std::size_t kBatch = 1024;
    TSharedSet* set_;
    std::vector<std::pair<std::size_t, Key>> keys_;
  };

  // f(key) for every key held, once no thread adds.
  template <typename F>
  void ForEach(F&& f) const {
    for (const TShard& shard : shards_) shard.Keys.ForEach(f);
  }

 private:
  struct TShard {
    std::mutex Mutex;
    shared_table::TOpenSlots<Key> Keys;

    void Insert(const Key& key, std::size_t hash) {
      if (!Keys.Find(hash, [&](const Key& held) { return held == key; })) Keys.Add(hash, key);
    }
  };
  TShard& ShardOf(std::size_t hash) { return shards_[hash >> shared_table::kShardShift]; }
  std::array<TShard, shared_table::kShards> shards_;
};
