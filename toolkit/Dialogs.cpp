/*
 * Passes each request to the one installed interface, with a fixed answer or standard error as the
 * fallback while that pointer is null.
 */
#include "toolkit/Dialogs.h"

#include <iostream>

namespace {
TUserInterface* installed = nullptr;
}

void InstallUserInterface(TUserInterface* ui) { installed = ui; }
TUserInterface* InstalledUserInterface() { return installed; }

bool TOpenDialog::Execute() { return installed && installed->ExecuteOpenDialog(*this); }

void ShowMessage(const std::string& text) {
  if (installed) installed->ShowMessage(text);
  else std::cerr << text << '\n';
}

TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) {
  if (installed) return installed->Confirm(text, buttons, kind);
  return buttons == TConfirmButtons::YesNoCancel ? TModalResult::Cancel : TModalResult::No;
}

TBusyCursor::TBusyCursor() {
  if (installed) installed->SetBusyCursor(true);
}

TBusyCursor::~TBusyCursor() {
  // The pointer is read again here, so the interface must not be swapped while a guard lives, or
  // the one turned busy is never turned back.
  if (installed) installed->SetBusyCursor(false);
}
