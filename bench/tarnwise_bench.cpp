// Benchmarks of the search and the dictionary on a large word list.
//
//   build/bench/tarnwise_bench [--benchmark_filter=...]
//
// The word list is $TARNWISE_BENCH_WORDS, or Debian's largest American list.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "UDict/LookupIndex.h"
#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "toolkit/Files.h"

namespace {

std::string WordListPath() {
  if (const char* env = std::getenv("TARNWISE_BENCH_WORDS")) return env;
  for (const char* p : {"/usr/share/dict/american-english-insane", "/usr/share/dict/american-english"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

std::string ScratchDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / "tarnwise-bench";
    std::filesystem::create_directories(d);
    return d.string() + "/";
  }();
  return dir;
}

// The coded form of the word list, written once.
const std::string& CodedPath() {
  static const std::string path = [] {
    const std::string coded = ScratchDir() + "words.dic";
    std::filesystem::remove(coded);
    TDic dic(false, ScratchDir());
    dic.LoadDicFile(WordListPath());
    dic.SaveDicFile(coded);
    return coded;
  }();
  return path;
}

TDic& LoadedDictionary() {
  static TDic* dic = [] {
    auto* d = new TDic(false, ScratchDir());
    d->LoadDicFile(CodedPath());
    return d;
  }();
  return *dic;
}

// Every word of the dictionary, in its order.
const std::vector<std::string>& AllWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all;
    TDic& dic = LoadedDictionary();
    bool m40, m20, m10;
    std::string word;
    dic.SetRange('a', 1, 'z', 255);
    while (dic.GetNextWord(word, m40, m20, m10)) all.push_back(word);
    return all;
  }();
  return words;
}

// A passage of words drawn from the list, like pasted prose.
std::string Passage(std::size_t bytes) {
  const auto& words = AllWords();
  std::mt19937 rng(7);
  std::string text;
  std::size_t line = 0;
  while (text.size() < bytes) {
    const std::string& w = words[rng() % words.size()];
    text += w;
    line += w.size() + 1;
    if (line > 70) {
      text += "\r\n";
      line = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(bytes);
  return text;
}

void BM_ExtractCandidates(benchmark::State& state) {
  const std::string passage = Passage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ExtractCandidates(passage, 7));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtractCandidates)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_FilterValidWords(benchmark::State& state) {
  const auto candidates = ExtractCandidates(Passage(static_cast<std::size_t>(state.range(0))), 7);
  TDic& dic = LoadedDictionary();
  for (auto _ : state) benchmark::DoNotOptimize(FilterValidWords(candidates, dic));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(candidates.size()));
}
BENCHMARK(BM_FilterValidWords)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadPlain(benchmark::State& state) {
  for (auto _ : state) {
    TDic dic(false, ScratchDir());
    dic.LoadDicFile(WordListPath());
    benchmark::DoNotOptimize(dic.Entries.Count());
  }
}
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);

void BM_LoadCoded(benchmark::State& state) {
  const std::string& coded = CodedPath();
  for (auto _ : state) {
    TDic dic(false, ScratchDir());
    dic.LoadDicFile(coded);
    benchmark::DoNotOptimize(dic.Entries.Count());
  }
}
BENCHMARK(BM_LoadCoded)->Unit(benchmark::kMillisecond);

// The same file taken into the entries as they stand, with no check: the
// floor that the checked load is measured against.
void BM_LoadCodedUnchecked(benchmark::State& state) {
  const std::string& coded = CodedPath();
  for (auto _ : state) {
    TDic dic(false, ScratchDir());
    dic.Entries.LoadFromFile(coded);
    dic.BuildLetterIndex();
    benchmark::DoNotOptimize(dic.Entries.Count());
  }
}
BENCHMARK(BM_LoadCodedUnchecked)->Unit(benchmark::kMillisecond);

// A coded load and the first lookup, which builds the lookup structures;
// reports the bytes held a word against the coded file's own bytes a word.
void BM_LoadCodedAndFirstLookup(benchmark::State& state) {
  const std::string& coded = CodedPath();
  std::size_t bytes = 0, words = 0;
  for (auto _ : state) {
    TDic dic(false, ScratchDir());
    dic.LoadDicFile(coded);
    benchmark::DoNotOptimize(dic.IsWord("anemone"));
    bytes = dic.MemoryBytes();
    words = static_cast<std::size_t>(dic.Entries.Count());
  }
  state.counters["bytes_per_word"] = static_cast<double>(bytes) / static_cast<double>(words);
  state.counters["file_bytes_per_word"] =
      static_cast<double>(std::filesystem::file_size(coded)) / static_cast<double>(words);
}
BENCHMARK(BM_LoadCodedAndFirstLookup)->Unit(benchmark::kMillisecond);

// The lookup structures alone, built anew over a loaded dictionary: what
// the first lookup costs over the load.
void BM_BuildLookupIndex(benchmark::State& state) {
  TDic& dic = LoadedDictionary();
  if (dic.IndexStale) dic.BuildLetterIndex();
  for (auto _ : state) {
    TLookupIndex index;
    index.Build(dic.Entries, dic.LetterIndex);
    benchmark::DoNotOptimize(index.Covers('a'));
  }
}
BENCHMARK(BM_BuildLookupIndex)->Unit(benchmark::kMillisecond);

// The floor of a coded load: the file read whole with its known size and
// every entry decoded into the word it stands for, nothing checked or kept.
void BM_DecodeFloor(benchmark::State& state) {
  const std::string& coded = CodedPath();
  for (auto _ : state) {
    TFileReader file;
    std::string bytes;
    if (file.Open(coded, TFileReader::TKind::RegularOnly) != 0 || file.ReadAll(bytes) != 0) {
      state.SkipWithError("cannot read the coded list");
      break;
    }
    std::string word;
    std::size_t total = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      const char* line = p;
      while (p < end && *p != '\r' && *p != '\n') ++p;
      if (p > line) {
        const std::size_t prefix = static_cast<unsigned char>(*line) & 0x0F;
        if (prefix < word.size()) word.resize(prefix);
        word.append(line + 1, p);
        total += word.size();
      }
      while (p < end && (*p == '\r' || *p == '\n')) ++p;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_DecodeFloor)->Unit(benchmark::kMillisecond);

// A coded load, the lookup structures, and the probe for runs of seven that
// tarnwise-cli find -n 7 makes.
void BM_LoadCodedAndProbe(benchmark::State& state) {
  const std::string& coded = CodedPath();
  for (auto _ : state) {
    TDic dic(false, ScratchDir());
    dic.LoadDicFile(coded);
    const TRunProbe probe(dic, 7, 7);
    benchmark::DoNotOptimize(probe.Contains("anemone", 7));
  }
}
BENCHMARK(BM_LoadCodedAndProbe)->Unit(benchmark::kMillisecond);

// Lookups of words of one length: the dictionary's own words (hits), and the
// same words with their last letter changed (mostly misses).
void BM_Lookup(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const bool hits = state.range(1) != 0;
  std::vector<std::string> targets;
  for (const std::string& w : AllWords()) {
    if (w.size() != length) continue;
    std::string t = w;
    if (!hits) t.back() = t.back() == 'z' ? 'a' : static_cast<char>(t.back() + 1);
    targets.push_back(t);
  }
  std::shuffle(targets.begin(), targets.end(), std::mt19937(1));
  if (targets.size() > 20000) targets.resize(20000);
  if (targets.empty()) {
    state.SkipWithError("no words of this length");
    return;
  }
  TDic& dic = LoadedDictionary();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dic.IsWord(targets[i]));
    if (++i == targets.size()) i = 0;
  }
  state.SetLabel(hits ? "hits" : "misses");
}
BENCHMARK(BM_Lookup)->ArgsProduct({{2, 3, 5, 7, 10, 15, 20}, {1, 0}});

}  // namespace

BENCHMARK_MAIN();
