/*
 * Gathers a word's senses from a list of dictionaries and tells whether they or an optional
 * thesaurus know it. Open fills the list, whose order is the order of the senses. Both queries go
 * through OwnEntries, which tries WordNet base forms when a dictionary has nothing under the word
 * itself.
 */
#include "lexicon/Sources.h"

#include <algorithm>
#include <cstdlib>

#include "lexicon/DictdText.h"

std::string TMeaningSources::DefaultDataDir() {
  const char* dir = std::getenv("TARNWISE_DATA_DIR");
  if (dir && *dir) return dir;
  return "/usr/share";
}

std::unique_ptr<TMeaningSources> TMeaningSources::Open(const std::vector<std::string>& extra, bool installed,
                                                       const std::string& dataDir) {
  auto sources = std::make_unique<TMeaningSources>();
  std::string base = dataDir;
  // An empty base stays empty: a slash would turn the relative dictd/gcide into /dictd/gcide.
  if (!base.empty() && base.back() != '/') base.push_back('/');
  if (installed && TDictdDatabase::Present(base + "dictd/gcide"))
    sources->dictionaries_.push_back(TDictdDatabase::Open(base + "dictd/gcide"));
  for (const std::string& path : extra) sources->dictionaries_.push_back(TDictdDatabase::Open(path));
  if (installed && TThesaurus::Present(base + "aiksaurus"))
    sources->thesaurus_ = std::make_unique<TThesaurus>(base + "aiksaurus");
  return sources;
}

namespace {

std::vector<TDictdEntry> EntriesNaming(TDictdDatabase& db, std::string_view word) {
  std::vector<TDictdEntry> entries = db.Lookup(word);
  std::erase_if(entries, [&](const TDictdEntry& e) { return !DictdEntryNames(e.Text, word); });
  return entries;
}

}  // namespace

std::vector<TDictdEntry> TMeaningSources::OwnEntries(TDictdDatabase& db, std::string_view word, TLexicon* wordnet) {
  std::vector<TDictdEntry> entries = EntriesNaming(db, word);
  if (!entries.empty() || !wordnet) return entries;
  for (std::string form : wordnet->BaseForms(word)) {
    // BaseForms spells spaces as underscores, so "ice_cream" must become "ice cream" before it is
    // compared or looked up.
    std::replace(form.begin(), form.end(), '_', ' ');
    if (form == word) continue;
    entries = EntriesNaming(db, form);
    // The first form with entries wins, and BaseForms gives nouns first.
    if (!entries.empty()) break;
  }
  return entries;
}

std::vector<TSourcedSense> TMeaningSources::Senses(std::string_view word, TLexicon* wordnet) {
  std::vector<TSourcedSense> senses;
  for (const std::unique_ptr<TDictdDatabase>& db : dictionaries_)
    for (const TDictdEntry& entry : OwnEntries(*db, word, wordnet))
      for (std::string& sense : DictdSenses(entry.Text)) senses.push_back({db->Name(), std::move(sense)});
  return senses;
}

bool TMeaningSources::Knows(std::string_view word, TLexicon* wordnet) {
  for (const std::unique_ptr<TDictdDatabase>& db : dictionaries_)
    if (!OwnEntries(*db, word, wordnet).empty()) return true;
  // The thesaurus is null unless Open found one; it is asked for the word as given, without base
  // forms.
  return thesaurus_ && thesaurus_->Knows(word);
}
