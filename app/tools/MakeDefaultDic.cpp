// Makes the default dictionary: reads a plain word list with the dictionary
// module and writes it back as a coded dictionary file.
//
//   tarnwise-makedic WORDLIST OUTPUT
//
// Lines that hold a byte outside ASCII (words with accented letters) are left
// out first: the dictionary's words are runs of a to z, and such a line would
// give only fragments of its word.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "UDict/UDict.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Paths.h"

namespace {

// Answers the one question, whether to overwrite the old output, with yes.
class TBuildUserInterface : public TUserInterface {
 public:
  void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
  TModalResult Confirm(const std::string&, TConfirmButtons, TQuestionKind) override { return TModalResult::Yes; }
  bool ExecuteOpenDialog(TOpenDialog&) override { return false; }
  void SetBusyCursor(bool) override {}
};

bool IsAscii(const std::string& line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: tarnwise-makedic WORDLIST OUTPUT\n";
    return 2;
  }
  const std::string list = argv[1];
  const std::string output = ExpandFileName(argv[2]);
  const std::string ascii = output + ".words.txt";
  TBuildUserInterface ui;
  InstallUserInterface(&ui);
  try {
    {
      std::ifstream in(list, std::ios::binary);
      if (!in) {
        std::cerr << "tarnwise-makedic: cannot read " << list << '\n';
        return 1;
      }
      std::ofstream out(ascii, std::ios::binary | std::ios::trunc);
      std::string line;
      while (std::getline(in, line))
        if (IsAscii(line)) out << line << '\n';
      if (!out) {
        std::cerr << "tarnwise-makedic: cannot write " << ascii << '\n';
        return 1;
      }
    }
    TDic dic(false, ExtractFilePath(output));
    dic.LoadDicFile(ascii);
    std::remove(ascii.c_str());
    if (!dic.Loaded) return 1;
    dic.SaveDicFile(output);
    std::cout << "tarnwise-makedic: " << dic.Entries.Count() << " words in " << output << '\n';
  } catch (const std::exception& e) {
    std::remove(ascii.c_str());
    std::cerr << "tarnwise-makedic: " << e.what() << '\n';
    return 1;
  }
  InstallUserInterface(nullptr);
  return 0;
}
