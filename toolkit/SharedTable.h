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

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class TSharedTable {
 public:
  // The value of key; when there is none, make() (called with no lock held)
  // makes it. A key of another type than Key is asked as it is when Hash
  // and the table's comparison take it, and turned into a Key to insert.
  template <typename K, typename Make>
  const Value& Get(const K& key, Make&& make) {
    const std::size_t hash = Mixed(Hash{}(key));
    TShard& shard = shards_[hash >> kShardShift];
    {
      const std::lock_guard lock(shard.Mutex);
      if (const Value* held = shard.Find(key, hash)) return *held;
    }
    Value value = make();
    const std::lock_guard lock(shard.Mutex);
    if (const Value* held = shard.Find(key, hash)) return *held;
    return shard.Add(Key(key), std::move(value), hash);
  }

 private:
  static constexpr std::size_t kShardBits = 6, kShards = std::size_t{1} << kShardBits, kShardShift = 64 - kShardBits;
  // Every bit of the hash stirred into every other, so that a hash that is
  // the key itself (a number) spreads over the shards and the slots too.
  static std::size_t Mixed(std::uint64_t h) {
    h = (h ^ h >> 30) * 0xbf58476d1ce4e5b9;
    h = (h ^ h >> 27) * 0x94d049bb133111eb;
    return static_cast<std::size_t>(h ^ h >> 31);
  }
  // The entries, which never move, and an open table of them: each slot a
  // key's hash (with its lowest bit set, 0 for a free slot; the bits above
  // choose its first slot) and its entry,
  // at most half of the slots full; not a node and a bucket chain to follow
  // for each key.
  struct TShard {
    using TEntry = std::pair<const Key, Value>;
    std::mutex Mutex;
    std::deque<TEntry> Entries;
    std::vector<std::size_t> Marks;
    std::vector<TEntry*> Places;

    template <typename K>
    const Value* Find(const K& key, std::size_t hash) const {
      if (Marks.empty()) return nullptr;
      const std::size_t mask = Marks.size() - 1, mark = hash | 1;
      for (std::size_t at = (mark >> 1) & mask; Marks[at] != 0; at = (at + 1) & mask)
        if (Marks[at] == mark && Places[at]->first == key) return &Places[at]->second;
      return nullptr;
    }
    const Value& Add(Key key, Value value, std::size_t hash) {
      if (2 * (Entries.size() + 1) > Marks.size()) Grow();
      TEntry& entry = Entries.emplace_back(std::move(key), std::move(value));
      Place(Marks, Places, hash | 1, &entry);
      return entry.second;
    }
    static void Place(std::vector<std::size_t>& marks, std::vector<TEntry*>& places, std::size_t mark, TEntry* entry) {
      const std::size_t mask = marks.size() - 1;
      std::size_t at = (mark >> 1) & mask;
      while (marks[at] != 0) at = (at + 1) & mask;
      marks[at] = mark;
      places[at] = entry;
    }
    // Twice the slots, each entry placed again by its hash.
    void Grow() {
      const std::size_t room = std::max<std::size_t>(16, 2 * Marks.size());
      std::vector<std::size_t> marks(room, 0);
      std::vector<TEntry*> places(room, nullptr);
      for (std::size_t from = 0; from < Marks.size(); ++from)
        if (Marks[from] != 0) Place(marks, places, Marks[from], Places[from]);
      Marks = std::move(marks);
      Places = std::move(places);
    }
  };
  std::array<TShard, kShards> shards_;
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
    const std::size_t hash = Hash{}(key);
    TShard& shard = shards_[hash % kShards];
    const std::lock_guard lock(shard.Mutex);
    shard.Insert(key, Marked(hash));
  }
  // The key held that equals key, or nullptr.
  template <typename K>
  const Key* Find(const K& key) const {
    const std::size_t hash = Hash{}(key);
    return shards_[hash % kShards].Find(key, Marked(hash));
  }
  // Keys to insert, gathered by one thread and inserted a batch at a time:
  // each shard's lock is taken once for all of a batch's keys that fall to
  // it, where many threads inserting one key at a time queue at the locks.
  // The keys are in the set once the batch fills, or once Flush is called.
  class TBatch {
   public:
    explicit TBatch(TSharedSet& set) : set_(&set) {}
    void Insert(const Key& key) {
      keys_.emplace_back(Hash{}(key), key);
      if (keys_.size() == kBatch) Flush();
    }
    void Flush() {
      std::sort(keys_.begin(), keys_.end(),
                [](const auto& a, const auto& b) { return a.first % kShards < b.first % kShards; });
      for (std::size_t from = 0, to = 0; from < keys_.size(); from = to) {
        TShard& shard = set_->shards_[keys_[from].first % kShards];
        to = from;
        const std::lock_guard lock(shard.Mutex);
        for (; to < keys_.size() && keys_[to].first % kShards == keys_[from].first % kShards; ++to)
          shard.Insert(keys_[to].second, Marked(keys_[to].first));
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
    for (const TShard& shard : shards_)
      for (std::size_t at = 0; at < shard.Marks.size(); ++at)
        if (shard.Marks[at] != 0) f(shard.Keys[at]);
  }

 private:
  static constexpr std::size_t kShards = 64;
  // A key's hash as its slot keeps it: never 0, which marks a free slot.
  static std::size_t Marked(std::size_t hash) { return hash | 1; }
  // Slots of a hash (0 for none) and a key, at most half of them full; a
  // key's first slot is chosen by the bits of its hash that did not choose
  // the shard.
  struct TShard {
    std::mutex Mutex;
    std::vector<std::size_t> Marks;
    std::vector<Key> Keys;
    std::size_t Size = 0;

    template <typename K>
    const Key* Find(const K& key, std::size_t mark) const {
      if (Size == 0) return nullptr;
      const std::size_t mask = Marks.size() - 1;
      for (std::size_t at = (mark / kShards) & mask; Marks[at] != 0; at = (at + 1) & mask)
        if (Marks[at] == mark && Keys[at] == key) return &Keys[at];
      return nullptr;
    }
    void Insert(const Key& key, std::size_t mark) {
      if (2 * (Size + 1) > Marks.size()) Grow();
      const std::size_t mask = Marks.size() - 1;
      std::size_t at = (mark / kShards) & mask;
      for (; Marks[at] != 0; at = (at + 1) & mask)
        if (Marks[at] == mark && Keys[at] == key) return;
      Marks[at] = mark;
      Keys[at] = key;
      ++Size;
    }
    // Twice the slots, each key placed again by its hash.
    void Grow() {
      const std::size_t room = std::max<std::size_t>(16, 2 * Marks.size()), mask = room - 1;
      std::vector<std::size_t> marks(room, 0);
      std::vector<Key> keys(room);
      for (std::size_t from = 0; from < Marks.size(); ++from) {
        if (Marks[from] == 0) continue;
        std::size_t at = (Marks[from] / kShards) & mask;
        while (marks[at] != 0) at = (at + 1) & mask;
        marks[at] = Marks[from];
        keys[at] = std::move(Keys[from]);
      }
      Marks = std::move(marks);
      Keys = std::move(keys);
    }
  };
  std::array<TShard, kShards> shards_;
};
