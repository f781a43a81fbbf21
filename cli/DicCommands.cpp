#include "cli/DicCommands.h"


#include "cli/Passage.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

std::string ExistsMessage(const std::string& output) { return output + " exists (use --force to replace it)"; }

}  // namespace

void LoadDictionary(TDic& dic, const std::string& path) {
  dic.LoadDicFile(path);
  if (!dic.Loaded) throw EAlreadyReported();
}

void LoadLargeDictionary(TDic& dic) {
  dic.LoadLargeDic();
  if (!dic.Loaded) throw EAlreadyReported();
}

void WriteWords(TDic& dic, TOutput& out) {
  dic.ForEachPlainWord([&out](std::string_view word) { out.PutAnsi(word).Put('\n'); });
}

void WriteStats(const TDic& dic, TOutput& out) {
  const auto count = [](int32_t n) { return std::to_string(n); };
  out.Put("entries ").Put(count(dic.EntryCount)).Put('\n');
  out.Put("max-word-length ").Put(count(dic.MaxWordLen)).Put('\n');
  out.Put("mark40 ").Put(count(dic.Mark40Count)).Put('\n');
  out.Put("mark20 ").Put(count(dic.Mark20Count)).Put('\n');
  out.Put("mark10 ").Put(count(dic.Mark10Count)).Put('\n');
  out.Put("index");
  for (std::size_t slot = 0; slot < dic.LetterIndex.size(); ++slot)
    out.Put(' ').Put(static_cast<char>('a' + slot)).Put('=').Put(count(dic.LetterIndex[slot]));
  out.Put('\n');
}

void WriteLookups(TDic& dic, const std::vector<std::string>& words, TOutput& out) {
  for (const std::string& given : words) {
    const std::string word = Utf8ToAnsi(given);
    bool mark40 = false, mark20 = false, mark10 = false;
    out.Put(given).Put(' ');
    if (dic.IsValidWord(word) && dic.FindWord(word, mark40, mark20, mark10))
      out.Put("yes ").Put(mark40 ? '1' : '0').Put(mark20 ? '1' : '0').Put(mark10 ? '1' : '0');
    else
      out.Put("no");
    out.Put('\n');
  }
}

void ConvertDictionary(const std::string& input, const std::string& output, bool force, TCommandLineInterface& ui) {
  // Refused before the load, which may take a while; the save asks again.
  if (!force && FileExists(output)) throw std::runtime_error(ExistsMessage(output));
  TDic dic(false);
  LoadDictionary(dic, input);
  ui.AllowOverwrite = force;
  ui.OverwriteRefused = false;
  dic.SaveDicFile(output);
  if (ui.OverwriteRefused) throw std::runtime_error(ExistsMessage(output));
}
