// How the program reaches the user: messages, questions, the open-file dialog
// and the busy cursor. The window installs its own forms of these at start-up;
// a test installs a fake that answers as scripted. With none installed the
// answers are the safe ones: a message goes to standard error, a question is
// answered Cancel (or No where there is no Cancel), and the open-file dialog
// is cancelled, so nothing is ever overwritten without a yes.
//
// Texts are byte strings; paths in them are in the file system's encoding.
#pragma once

#include <string>

enum class TModalResult { Yes, No, Cancel };

enum class TConfirmButtons { YesNoCancel, YesNo };

// What a question asks. An interface that answers without asking anybody
// goes by the kind, never by the question's words.
enum class TQuestionKind { General, SaveChanges, Overwrite };

// The open-file dialog's settings. Execute shows it; it reports whether the
// user confirmed a file, and FileName is left as it was on a cancel.
class TOpenDialog {
 public:
  std::string Title;
  // Captions and patterns, alternating, separated by "|".
  std::string Filter;
  // Added to a typed name that has no extension.
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;

  bool Execute();
};

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;
  // A plain message box with an OK button, titled with the program's title.
  virtual void ShowMessage(const std::string& text) = 0;
  // The modal confirmation dialog, caption "Confirm", Yes the default button;
  // Escape or closing it answers Cancel, or No where there is no Cancel.
  virtual TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) = 0;
  // Shows the dialog; on true, dialog.FileName holds the confirmed file.
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
  // Turns the screen-wide busy cursor on or back off.
  virtual void SetBusyCursor(bool busy) = 0;
};

// The interface in force, or nullptr; the caller keeps ownership.
void InstallUserInterface(TUserInterface* ui);
TUserInterface* InstalledUserInterface();

void ShowMessage(const std::string& text);
TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind = TQuestionKind::General);

// The busy cursor for the guard's lifetime, restored also when an exception
// leaves the scope.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
