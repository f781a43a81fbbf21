/*
 * Answers for an absent user: messages become error lines, questions get fixed answers, and a
 * refused overwrite leaves a flag for the caller to read after the save.
 */
#include "cli/CommandLineInterface.h"

#include <cstdio>

void ReportError(const std::string& text) {
  std::string line = kProgramPrefix + text + '\n';
  // Keeps stdio output written earlier ahead of the error line.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void TCommandLineInterface::ShowMessage(const std::string& text) { ReportError(text); }

TModalResult TCommandLineInterface::Confirm(const std::string&, TConfirmButtons buttons, TQuestionKind kind) {
  if (kind == TQuestionKind::Overwrite) {
    if (AllowOverwrite) return TModalResult::Yes;
    OverwriteRefused = true;
  }
  return buttons == TConfirmButtons::YesNoCancel ? TModalResult::Cancel : TModalResult::No;
}

bool TCommandLineInterface::ExecuteOpenDialog(TOpenDialog&) { return false; }

void TCommandLineInterface::SetBusyCursor(bool) {}
