// A table that many threads fill and read at once. Each key's value is made
// once (when two threads ask for a new key at the same moment, both make it
// and the first is kept), then never changed or moved, so that a reference
// to it stays good for the table's life. The keys are spread over shards,
// each under a lock of its own and held only to find or to insert, so that
// threads seldom wait for one another and never while a value is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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
    TShard& shard = shards_[Hash{}(key) % kShards];
    {
      const std::lock_guard lock(shard.Mutex);
      const auto it = shard.Map.find(key);
      if (it != shard.Map.end()) return it->second;
    }
    Value value = make();
    const std::lock_guard lock(shard.Mutex);
    return shard.Map.try_emplace(Key(key), std::move(value)).first->second;
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct TShard {
    std::mutex Mutex;
    std::unordered_map<Key, Value, Hash, std::equal_to<>> Map;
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
// TSharedTable's are; asked (Find) only once no thread adds.
template <typename Key, typename Hash = std::hash<Key>>
class TSharedSet {
 public:
  void Insert(const Key& key) {
    TShard& shard = shards_[Hash{}(key) % kShards];
    const std::lock_guard lock(shard.Mutex);
    shard.Set.insert(key);
  }
  // The key held that equals key, or nullptr.
  template <typename K>
  const Key* Find(const K& key) const {
    const TShard& shard = shards_[Hash{}(key) % kShards];
    const auto it = shard.Set.find(key);
    return it == shard.Set.end() ? nullptr : &*it;
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct TShard {
    std::mutex Mutex;
    std::unordered_set<Key, Hash, std::equal_to<>> Set;
  };
  std::array<TShard, kShards> shards_;
};
