/*
 * Swaps itself in for the installed user interface and puts the former one back when destroyed, so
 * nested fakes must end in reverse order. Questions and dialogs are recorded before the script is
 * consulted, so unscripted ones are recorded too.
 */
#include "support/FakeUserInterface.h"

FakeUserInterface::FakeUserInterface() : previous_(InstalledUserInterface()) { InstallUserInterface(this); }

FakeUserInterface::~FakeUserInterface() { InstallUserInterface(previous_); }

void FakeUserInterface::ShowMessage(const std::string& text) { messages.push_back(text); }

TModalResult FakeUserInterface::Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) {
  questions.push_back({text, buttons, kind});
  if (answers_.empty()) return buttons == TConfirmButtons::YesNoCancel ? TModalResult::Cancel : TModalResult::No;
  const TModalResult answer = answers_.front();
  answers_.pop_front();
  // A dialog with Yes and No only cannot answer Cancel.
  if (buttons == TConfirmButtons::YesNo && answer == TModalResult::Cancel) return TModalResult::No;
  return answer;
}

bool FakeUserInterface::ExecuteOpenDialog(TOpenDialog& dialog) {
  // Copied first, because a scripted choice overwrites dialog.FileName below.
  dialogs.push_back({dialog.Title, dialog.Filter, dialog.DefaultExt, dialog.InitialDir, dialog.FileName});
  if (choices_.empty()) return false;
  std::optional<std::string> choice = std::move(choices_.front());
  choices_.pop_front();
  // A scripted cancel uses up its turn and leaves FileName untouched.
  if (!choice) return false;
  dialog.FileName = *choice;
  return true;
}

void FakeUserInterface::SetBusyCursor(bool busy) { busyCalls.push_back(busy); }
