// How the dictionary module reaches the user when run from the command line:
// there is nobody to ask, so every question gets the answer that the command
// line has given, and messages go to standard error.
#pragma once

#include <string>

#include "toolkit/Dialogs.h"

// The prefix of every line the program writes to standard error.
inline constexpr const char* kProgramPrefix = "tarnwise-cli: ";

class TCommandLineInterface : public TUserInterface {
 public:
  // The answer to an overwrite question: Yes only when the user said --force.
  bool AllowOverwrite = false;
  // Set when an overwrite question was answered No.
  bool OverwriteRefused = false;

  void ShowMessage(const std::string& text) override;
  // Overwrite questions as AllowOverwrite says; any other question gets the
  // safe answer (Cancel, or No where there is no Cancel).
  TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) override;
  // There is no dialog to show: it is always cancelled.
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void SetBusyCursor(bool busy) override;
};

// Writes "tarnwise-cli: " and the text as one line to standard error.
void ReportError(const std::string& text);
