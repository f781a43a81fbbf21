// Makes the default dictionary: reads a plain word list with the dictionary
// module and writes it back as a coded dictionary file.
//
//   tarnwise-makedic WORDLIST OUTPUT
//
// The plain load reads the list as text, so words with accented letters come
// in folded to a to z (café as cafe).
#include <exception>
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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: tarnwise-makedic WORDLIST OUTPUT\n";
    return 2;
  }
  const std::string list = argv[1];
  const std::string output = ExpandFileName(argv[2]);
  TBuildUserInterface ui;
  InstallUserInterface(&ui);
  try {
    TDic dic(false, ExtractFilePath(output));
    dic.LoadDicFile(list);
    if (!dic.Loaded) return 1;
    dic.SaveDicFile(output);
    std::cout << "tarnwise-makedic: " << dic.Entries.Count() << " words in " << output << '\n';
  } catch (const std::exception& e) {
    std::cerr << "tarnwise-makedic: " << e.what() << '\n';
    return 1;
  }
  InstallUserInterface(nullptr);
  return 0;
}
