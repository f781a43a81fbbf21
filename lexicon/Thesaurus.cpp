/*
 * Loads a thesaurus from two binary files into flat arrays and tells which words share a meaning.
 * The first query that needs the data triggers the load, which checks both files and builds the
 * reverse table from words to meanings. A query lower-cases its word, finds the name by binary
 * search and follows that table to meaning numbers; synonyms go on from there to the members. The
 * synonym path keeps its scratch table per thread, so once loading is done it writes no shared
 * state.
 */
#include "lexicon/Thesaurus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

#include "lexicon/OpenFile.h"

namespace {

// A thesaurus file larger than this is not one.
constexpr std::uintmax_t kMaxFile = std::uintmax_t{64} << 20;
// Ends a list in both files, so it cannot also be a number: words and meanings are each capped at
// 0xFFFF, numbered 0 to 0xFFFE, and every number fits 16 bits.
constexpr unsigned kEnd = 0xFFFF;

std::string Damaged(const std::string& path, std::size_t byte) {
  return "Thesaurus file " + path + " is damaged at byte " + std::to_string(byte);
}

std::string ReadWhole(const std::string& path) {
  std::uintmax_t size = 0;
  std::string failure;
  const TFilePtr file = OpenRegularFile(path, size, failure);
  if (!file) throw EThesaurusError("Thesaurus file " + path + failure);
  if (size > kMaxFile) throw EThesaurusDamaged(Damaged(path, kMaxFile));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // Cut to what was really read; if the file gave fewer bytes than its size promised, the zero
  // padding would otherwise be parsed as data.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  if (std::ferror(file.get())) throw EThesaurusError("Thesaurus file " + path + " cannot be read");
  return bytes;
}

// The caller makes sure that at + 1 is inside bytes. The casts keep a byte such as 0xFF from going
// negative where char is signed; 0x01 0x02 gives 258.
unsigned Big16(std::string_view bytes, std::size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8u) | static_cast<unsigned char>(bytes[at + 1]);
}

// Folds ASCII letters only, just as Load does for the names, so that the two compare equal.
std::string Lowered(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

TThesaurus::TThesaurus(std::string dir) : dir_(std::move(dir)) {
  if (!dir_.empty() && dir_.back() != '/') dir_.push_back('/');
}

std::string TThesaurus::DefaultDir() { return "/usr/share/aiksaurus"; }

bool TThesaurus::Present(const std::string& dir) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base.push_back('/');
  std::error_code error;
  return std::filesystem::is_regular_file(base + "words.dat", error) &&
         std::filesystem::is_regular_file(base + "meanings.dat", error);
}

// n must be below the word count; the closing entry of nameStarts_ gives the last word its end.
std::string_view TThesaurus::Name(std::uint32_t n) const {
  return std::string_view(names_).substr(nameStarts_[n], nameStarts_[n + 1] - nameStarts_[n]);
}

// Parses into locals and sets loaded_ last, so a throw on a damaged file leaves the object
// unloaded and the next query reads the files again.
void TThesaurus::Load() {
  if (loaded_) return;
  const std::string wordsPath = dir_ + "words.dat", meaningsPath = dir_ + "meanings.dat";
  const std::string words = ReadWhole(wordsPath);
  std::string names;
  std::vector<std::uint32_t> nameStarts;
  // Each record: the word up to its zero byte, then meaning numbers up to
  // 0xFFFF. The word's own list is not needed: meanings.dat has them all.
  for (std::size_t at = 0; at < words.size();) {
    if (nameStarts.size() == kEnd) throw EThesaurusDamaged(Damaged(wordsPath, at));
    const std::size_t zero = words.find('\0', at);
    if (zero == std::string::npos || zero == at) throw EThesaurusDamaged(Damaged(wordsPath, at));
    nameStarts.push_back(static_cast<std::uint32_t>(names.size()));
    for (std::size_t i = at; i < zero; ++i) {
      char c = words[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      names.push_back(c == ':' ? ' ' : c);
    }
    at = zero + 1;
    for (;;) {
      if (at + 2 > words.size()) throw EThesaurusDamaged(Damaged(wordsPath, at));
      const unsigned number = Big16(words, at);
      at += 2;
      if (number == kEnd) break;
    }
  }
  const std::size_t wordCount = nameStarts.size();
  nameStarts.push_back(static_cast<std::uint32_t>(names.size()));

  const std::string meanings = ReadWhole(meaningsPath);
  std::vector<std::uint16_t> members;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> perWord(wordCount + 1, 0);
  if (meanings.size() % 2) throw EThesaurusDamaged(Damaged(meaningsPath, meanings.size() - 1));
  members.reserve(meanings.size() / 2);
  for (std::size_t at = 0; at < meanings.size();) {
    if (starts.size() == kEnd) throw EThesaurusDamaged(Damaged(meaningsPath, at));
    // Taken before the titles, which are range-checked but not stored: standing as a title does
    // not make a word a member.
    starts.push_back(static_cast<std::uint32_t>(members.size()));
    // Two titles, then the members.
    for (int title = 0; title < 2; ++title, at += 2)
      if (at + 2 > meanings.size() || Big16(meanings, at) >= wordCount)
        throw EThesaurusDamaged(Damaged(meaningsPath, at));
    for (;;) {
      if (at + 2 > meanings.size()) throw EThesaurusDamaged(Damaged(meaningsPath, at));
      const unsigned number = Big16(meanings, at);
      // Tested before the range check, which 0xFFFF would always fail, as wordCount is at most
      // 0xFFFF.
      if (number == kEnd) {
        at += 2;
        break;
      }
      if (number >= wordCount) throw EThesaurusDamaged(Damaged(meaningsPath, at));
      at += 2;
      members.push_back(static_cast<std::uint16_t>(number));
      // Counted one place up so that the running sum below yields start positions: counts 2, 0, 1
      // are held as 0, 2, 0, 1 and become 0, 2, 2, 3, where word 1 has the empty range 2 to 2.
      ++perWord[number + 1];
    }
  }
  starts.push_back(static_cast<std::uint32_t>(members.size()));
  // Each word's meanings, ascending, counted first and then filled; a word
  // twice in one meaning has it once, and its list ends where it stopped.
  for (std::size_t w = 0; w < wordCount; ++w) perWord[w + 1] += perWord[w];
  std::vector<std::uint16_t> ofWord(members.size());
  std::vector<std::uint32_t> fill(perWord.begin(), perWord.end() - 1);
  for (std::size_t m = 0; m + 1 < starts.size(); ++m)
    for (std::uint32_t i = starts[m]; i < starts[m + 1]; ++i) {
      const std::uint16_t w = members[i];
      // Meanings come in ascending order, so a repeat can only be the entry just written. The
      // first test keeps a word with no entry yet from looking at its neighbour's. A skipped
      // repeat leaves a gap before the next word's start, which is why fill is kept as the ends.
      if (fill[w] > perWord[w] && ofWord[fill[w] - 1] == m) continue;
      ofWord[fill[w]++] = static_cast<std::uint16_t>(m);
    }
  // Moved in before the sort, whose comparison reads both through Name.
  names_ = std::move(names);
  nameStarts_ = std::move(nameStarts);
  byName_.resize(wordCount);
  for (std::size_t w = 0; w < wordCount; ++w) byName_[w] = static_cast<std::uint16_t>(w);
  std::stable_sort(byName_.begin(), byName_.end(), [&](std::uint16_t a, std::uint16_t b) { return Name(a) < Name(b); });
  members_ = std::move(members);
  meaningStarts_ = std::move(starts);
  meaningsOfWord_ = std::move(ofWord);
  wordStarts_ = std::move(perWord);
  wordEnds_ = std::move(fill);
  loaded_ = true;
}

const std::vector<std::uint16_t>& TThesaurus::MeaningsOf(std::string_view word) {
  Load();
  std::string lowered = Lowered(word);
  if (lowered == lastWord_ && !lastWord_.empty()) return lastMeanings_;
  Meanings(lowered, lastMeanings_);
  lastWord_ = std::move(lowered);
  return lastMeanings_;
}

// Needs Load to have run. It writes only to out, not to the remembered last word, which lets
// SynonymViews run on several threads.
void TThesaurus::Meanings(std::string_view lowered, std::vector<std::uint16_t>& out) const {
  out.clear();
  // Every word of that name (two records may differ only in case).
  auto it = std::lower_bound(byName_.begin(), byName_.end(), lowered,
                             [&](std::uint16_t w, std::string_view name) { return Name(w) < name; });
  for (; it != byName_.end() && Name(*it) == lowered; ++it)
    out.insert(out.end(), meaningsOfWord_.begin() + wordStarts_[*it], meaningsOfWord_.begin() + wordEnds_[*it]);
  // Each record's list ascends but their join may not, and unique drops only neighbours: 2, 7
  // joined with 2, 5 becomes 2, 5, 7.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool TThesaurus::Knows(std::string_view word) { return !MeaningsOf(word).empty(); }

bool TThesaurus::Linked(std::string_view a, std::string_view b) {
  const std::string la = Lowered(a), lb = Lowered(b);
  if (la == lb) return false;
  // MeaningsOf keeps only the last word's list.
  const std::vector<std::uint16_t> ma = MeaningsOf(la);
  const std::vector<std::uint16_t>& mb = MeaningsOf(lb);
  // Both ascend: one pass finds a meaning in common.
  for (std::size_t i = 0, j = 0; i < ma.size() && j < mb.size();) {
    if (ma[i] == mb[j]) return true;
    // The smaller number cannot come later in the other list, so it is passed over: 2, 5, 9
    // against 3, 5 drops 2, then 3, and meets at 5.
    if (ma[i] < mb[j]) ++i;
    else ++j;
  }
  return false;
}

std::vector<std::string> TThesaurus::Synonyms(std::string_view word) {
  const std::vector<std::string_view> views = SynonymViews(word);
  return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> TThesaurus::SynonymViews(std::string_view word) {
  Load();
  const std::string self = Lowered(word);
  std::vector<std::uint16_t> meanings;
  Meanings(self, meanings);
  std::vector<std::string_view> out;
  // The names met so far, the word's own among them, in an open table of
  // this thread's that is made room in once and emptied as far as it was
  // used: asked for every word of a long passage, a set of nodes for each
  // call costs more than the look-up.
  std::size_t members = 1;
  for (const std::uint16_t meaning : meanings) members += meaningStarts_[meaning + 1] - meaningStarts_[meaning];
  // A power of two, so that room - 1 works as a mask, and at least twice the names, so that a
  // probe always meets a free slot: 20 members give 64.
  std::size_t room = 16;
  while (room < 2 * members) room *= 2;
  thread_local std::vector<std::string_view> seen;
  if (seen.size() < room) seen.resize(room);
  // Slots past room may hold stale views from an earlier, larger call, but the mask keeps probes
  // below room.
  std::fill(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(room), std::string_view());
  const auto firstTime = [&](std::string_view name) {
    for (std::size_t at = std::hash<std::string_view>{}(name) & (room - 1);; at = (at + 1) & (room - 1)) {
      if (seen[at].data() == nullptr) {
        seen[at] = name;
        return true;
      }
      if (seen[at] == name) return false;
    }
  };
  // Entered first so that the word is not listed as its own synonym.
  firstTime(self);
  for (const std::uint16_t meaning : meanings)
    for (std::uint32_t i = meaningStarts_[meaning]; i < meaningStarts_[meaning + 1]; ++i) {
      const std::string_view name = Name(members_[i]);
      if (firstTime(name)) out.push_back(name);
    }
  return out;
}
