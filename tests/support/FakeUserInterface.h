// A scripted stand-in for the user: answers the next questions and open-file
// dialogs as a test says, and records everything the program showed or asked.
// Installs itself for its lifetime.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Dialogs.h"

class FakeUserInterface : public TUserInterface {
 public:
  FakeUserInterface();
  ~FakeUserInterface() override;
  FakeUserInterface(const FakeUserInterface&) = delete;
  FakeUserInterface& operator=(const FakeUserInterface&) = delete;

  // The answers to the next questions, in order. With none left a question
  // is answered as Escape would: Cancel, or No where there is no Cancel.
  void AnswerNext(TModalResult answer) { answers_.push_back(answer); }
  // The next open-file dialog confirms this file; std::nullopt cancels it.
  // With none scripted, the dialog is cancelled.
  void ChooseNext(std::optional<std::string> fileName) { choices_.push_back(std::move(fileName)); }

  struct Question {
    std::string text;
    TConfirmButtons buttons;
    TQuestionKind kind;
  };
  // The dialog's settings as they stood when it was shown.
  struct DialogShown {
    std::string title, filter, defaultExt, initialDir, fileName;
  };

  std::vector<std::string> messages;
  std::vector<Question> questions;
  std::vector<DialogShown> dialogs;
  // Every SetBusyCursor call, in order.
  std::vector<bool> busyCalls;
  bool Busy() const { return !busyCalls.empty() && busyCalls.back(); }

  void ShowMessage(const std::string& text) override;
  TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void SetBusyCursor(bool busy) override;

 private:
  TUserInterface* previous_;
  std::deque<TModalResult> answers_;
  std::deque<std::optional<std::string>> choices_;
};
