#include "cli/DicCommands.h"

#include <stdexcept>
#include <string_view>

#include "cli/Passage.h"
#include "toolkit/Errors.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

std::string ExistsMessage(const std::string& output) { return output + " exists (use --force to replace it)"; }

// A folder, a device or a pipe is no dictionary file: said so, by the name
// given, before the module would take it for missing (or, as the file to
// write, put a new file in its place).
void RefuseUnlessRegular(const std::string& path) {
  if (DirectoryExists(path)) throw std::runtime_error(path + ": is a directory");
  if (FileExists(path) && !RegularFileExists(path)) throw std::runtime_error(path + ": is not a regular file");
}

// Runs body, a load or a save of the file name(), and puts that name, as it
// was given, in front of a failure's message: the module's text-file
// messages name no file ("File not found", "File access denied"), and its
// stream messages name it by its full path ("Cannot create file \"...\".")
// or not at all ("Stream read error"); they stand as they are after it.
template <typename Name, typename Body>
void NamingTheFile(Name&& name, Body&& body) {
  try {
    body();
  } catch (const EInOutError& e) {
    throw std::runtime_error(name() + ": " + e.what());
  } catch (const EStreamError& e) {
    throw std::runtime_error(name() + ": " + e.what());
  }
}

}  // namespace

void LoadDictionary(TDic& dic, const std::string& path) {
  RefuseUnlessRegular(path);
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
    else out.Put("no");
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
  if (!toStandardOutput) RefuseUnlessRegular(output);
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
