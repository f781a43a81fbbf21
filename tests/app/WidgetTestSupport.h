// Helpers for the widget tests: the program's Qt user interface installed,
// a window as start-up makes it, a dictionary in a folder of the test's own,
// and answers to the modal dialogs that the window opens.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "MainForm.h"
#include "QtUserInterface.h"
#include "support/TempDir.h"

class TDic;
class QWidget;

// The user interface that the tests' main installs.
TQtUserInterface& TestUserInterface();

// A main window made, shown and activated as at start-up; Form1 points to it
// while it lives.
struct TWindowDeleter {
  void operator()(TForm1* form) const;
};
using TWindowPtr = std::unique_ptr<TForm1, TWindowDeleter>;
TWindowPtr MakeWindow();

// Puts a fresh dictionary, reading "Dic.ini" in dir, in the place of Dic1
// for the object's lifetime.
class TDic1Scope {
 public:
  explicit TDic1Scope(const std::string& dir);
  ~TDic1Scope();
  TDic1Scope(const TDic1Scope&) = delete;
  TDic1Scope& operator=(const TDic1Scope&) = delete;

 private:
  std::unique_ptr<TDic> dic_;
  TDic* previous_;
};

// What a modal dialog showed.
struct TSeenDialog {
  QString className;
  QString title;
  QString text;
};

// Calls act with the next modal dialog, once it is open, and records it.
void OnNextModal(std::function<void(QWidget*)> act);
// The dialogs seen since the last call, oldest first.
std::vector<TSeenDialog> TakeSeenDialogs();
// Drops every answer that no dialog has used yet; true when there was none.
bool NoAnswerLeft();

// Ready-made answers.
void PressOnNextMessageBox(int standardButton);
void PressKeyOnNextModal(int key);

// A folder holding "Full.Dic", a plain word list, and no "Dic.ini".
struct TWordFolder {
  TempDir dir;
  explicit TWordFolder(const std::string& words);
  std::string Path() const { return dir.Path(""); }
};

// Types text into the word-length box in place of what it holds.
void TypeWordLength(TForm1& form, const QString& text);
// Clicks an item as a user would, scrolling it into view first.
void ClickItem(class TListBox& list, int row);

// The items of a list box, in order, as 8-bit text.
std::vector<std::string> ItemsOf(const class TListBox& list);

// Keeps the offscreen platform's remark on every shown window out of the
// test log; called from initTestCase, once QtTest has its own handler.
void QuietOffscreenRemarks();

// The tests' main: the application object and the Qt user interface of the
// program, then the test object's slots.
int RunWidgetTests(int argc, char** argv, QObject& tests);

#define TARNWISE_WIDGET_TEST_MAIN(Class)      \
  int main(int argc, char** argv) {           \
    Class tests;                              \
    return RunWidgetTests(argc, argv, tests); \
  }
