/*
 * Drives the program's real window from a test and answers the modal dialogs that would otherwise
 * block it. A test queues its answers before the action that opens a dialog; a timer, which still
 * fires inside the dialog's own event loop, hands the dialog the oldest one and records what it
 * showed. RunWidgetTests sets up the user interface that MakeWindow relies on, so windows are to
 * be made only while it runs.
 */
#include "WidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

#include "Application.h"
#include "DicFormQt.h"
#include "ListBox.h"
#include "SpinEdit.h"
#include "UDict/UDict.h"

namespace {

TQtUserInterface* userInterface = nullptr;
std::deque<std::function<void(QWidget*)>> answers;
std::vector<TSeenDialog> seen;
// The application owns the timer and deletes it; the QPointer then turns null instead of dangling.
QPointer<QTimer> watcher;

TSeenDialog Describe(QWidget* dialog) {
  TSeenDialog d;
  d.className = QString::fromLatin1(dialog->metaObject()->className());
  d.title = dialog->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) d.text = box->text();
  return d;
}

// Looks for an open modal dialog every few milliseconds and gives it the
// oldest answer. A dialog already answered is left to close.
void Watch() {
  if (watcher) return;
  watcher = new QTimer(qApp);
  watcher->setInterval(5);
  QObject::connect(watcher, &QTimer::timeout, [] {
    // Clears itself when the answered dialog is destroyed, so a later dialog at the same address
    // still gets its answer.
    static QPointer<QWidget> answered;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == answered || !modal->isVisible() || answers.empty()) return;
    answered = modal;
    // The answer leaves the queue and the dialog is described before act runs, as act may close
    // the dialog or queue further answers.
    auto act = std::move(answers.front());
    answers.pop_front();
    seen.push_back(Describe(modal));
    act(modal);
  });
  watcher->start();
}

}  // namespace

TQtUserInterface& TestUserInterface() { return *userInterface; }

void TWindowDeleter::operator()(TForm1* form) const {
  if (Form1 == form) Form1 = nullptr;
  delete form;
}

TWindowPtr MakeWindow() {
  TWindowPtr form(new TForm1);
  Form1 = form.get();
  UseQtDicForm(form.get());
  userInterface->SetOwner(form.get());
  form->show();
  QApplication::setActiveWindow(form.get());
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
  return form;
}

TDic1Scope::TDic1Scope(const std::string& dir) : dic_(std::make_unique<TDic>(false, dir)), previous_(Dic1) {
  Dic1 = dic_.get();
}

// Runs before dic_ is destroyed, so Dic1 is not left pointing to the dead dictionary.
TDic1Scope::~TDic1Scope() { Dic1 = previous_; }

void OnNextModal(std::function<void(QWidget*)> act) {
  answers.push_back(std::move(act));
  Watch();
}

std::vector<TSeenDialog> TakeSeenDialogs() { return std::exchange(seen, {}); }

// Empties the queue even when it reports a leftover, so that the answer cannot reach the next
// test's dialog.
bool NoAnswerLeft() {
  const bool none = answers.empty();
  answers.clear();
  return none;
}

void PressOnNextMessageBox(int standardButton) {
  OnNextModal([standardButton](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) {
      // Closing a dialog of another kind ends its event loop; left open, it would hold the test
      // up.
      dialog->close();
      return;
    }
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    else box->close();
  });
}

void PressKeyOnNextModal(int key) {
  OnNextModal([key](QWidget* dialog) { QTest::keyClick(dialog, static_cast<Qt::Key>(key)); });
}

std::vector<std::string> ItemsOf(const TListBox& list) { return list.Items().Items(); }

namespace {

// The offscreen platform's remark on every shown window says nothing about
// the program.
QtMessageHandler previousHandler = nullptr;

void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("does not support propagateSizeHints"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void QuietOffscreenRemarks() {
  // A second installation would hand back QuietOffscreen itself as the previous handler, and it
  // would then call itself without end.
  if (!previousHandler) previousHandler = qInstallMessageHandler(QuietOffscreen);
}

int RunWidgetTests(int argc, char** argv, QObject& tests) {
  CreateModuleDictionaries();
  TApplication application(argc, argv);
  TQtUserInterface ui;
  userInterface = &ui;
  InstallUserInterface(&ui);
  const int result = QTest::qExec(&tests, argc, argv);
  InstallUserInterface(nullptr);
  userInterface = nullptr;
  return result;
}

TWordFolder::TWordFolder(const std::string& words) { WriteFile(dir.Path("Full.Dic"), words); }

void TypeWordLength(TForm1& form, const QString& text) {
  form.WordLength->setFocus();
  form.WordLength->selectAll();
  QTest::keyClick(form.WordLength, Qt::Key_Backspace);
  QTest::keyClicks(form.WordLength, text);
}

void ClickItem(TListBox& list, int row) {
  const QModelIndex index = list.model()->index(row, 0);
  list.scrollTo(index);
  // visualRect is in the viewport's coordinates, hence the click on the viewport, and is taken
  // after the scroll has moved the row.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}
