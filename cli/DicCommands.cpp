#include "cli/DicCommands.h"

#include <stdexcept>
#include <string_view>

#include "cli/Passage.h"
#include "toolkit/Errors.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

std::string ExistsMessage(const std::string& output) { return output + " exists (use --force to replace it)"; }

// Runs body, a load or a save of the file name(), and puts that name in
// front of a failure's message that does not name the file itself. The
// module's text-file messages never do ("File not found", "File access
// denied", "I/O error 5"); of its stream messages, those about opening or
// creating name the file in quotes as its full path, the others ("Stream
// read error") do not. A damaged file's message names it as it was given.
template <typename Name, typename Body>
void NamingTheFile(Name&& name, Body&& body) {
  try {
    body();
  } catch (const EInOutError& e) {
    throw std::runtime_error(name() + ": " + e.what());
  } catch (const EStreamError& e) {
    const std::string file = name();
    if (std::string_view(e.what()).find('"' + ExpandFileName(file) + '"') != std::string_view::npos) throw;
    throw std::runtime_error(file + ": " + e.what());
  }
}

}  // namespace

void LoadDictionary(TDic& dic, const std::string& path) {
  NamingTheFile([&] { return path; }, [&] { dic.LoadDicFile(path); });
  if (!dic.Loaded) throw EAlreadyReported();
}

void LoadLargeDictionary(TDic& dic) {
  // The name is the one "Dic.ini" gives, or its default, as the load took it.
  NamingTheFile([&] { return dic.LargeDicFile; }, [&] { dic.LoadLargeDic(); });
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

void WritePlainFile(TDic& dic, TOutput& out) {
  dic.ForEachPlainWord([&out](std::string_view word) { out.Put(word).Put("\r\n"); });
}

void ConvertDictionary(const std::string& input, const std::string& output, bool force, TCommandLineInterface& ui,
                       TOutput& out) {
  const bool toStandardOutput = output == "-";
  // Refused before the load, which may take a while; the save asks again.
  if (!toStandardOutput && !force && FileExists(output)) throw std::runtime_error(ExistsMessage(output));
  TDic dic(false);
  LoadDictionary(dic, input);
  if (toStandardOutput) {
    WritePlainFile(dic, out);
    return;
  }
  ui.AllowOverwrite = force;
  ui.OverwriteRefused = false;
  NamingTheFile([&] { return output; }, [&] { dic.SaveDicFile(output); });
  if (ui.OverwriteRefused) throw std::runtime_error(ExistsMessage(output));
}
