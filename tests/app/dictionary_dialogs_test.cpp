// The first press of "Find valid words" and the dictionary's dialogs in their
// Qt form: a configured dictionary, the open-file dialog with its settings,
// a cancelled choice, a missing file's message, and a damaged file's error
// box through the top-level handler; the confirmation dialog and the hidden
// form's life.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "Application.h"
#include "ListBox.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/CodedFile.h"
#include "support/TempDir.h"

namespace {

// The smallest settings file that names a dictionary. Tests keep its text to compare the file byte
// for byte, or look for the same key with a new value after a choice.
std::string DicIni(const std::string& largeDictionary) {
  return "[Files]\r\nLarge Dictionary=" + largeDictionary + "\r\n";
}

QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

// Answers the next open-file dialog: checks nothing, types name and accepts,
// or cancels when name is empty.
void AnswerOpenDialog(const QString& name, QStringList* captions = nullptr, QString* suffix = nullptr,
                      QString* folder = nullptr, QString* typed = nullptr) {
  // Captures by value, since the answer runs after this function has returned. The pointers are
  // copied too, so what they point to must live until the dialog has been answered.
  OnNextModal([=](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) {
      dialog->close();
      return;
    }
    // The object names "fileTypeCombo" and "fileNameEdit" are those of the widgets inside Qt's
    // own, non-native file dialog.
    if (auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); types && captions)
      for (int i = 0; i < types->count(); ++i) *captions << types->itemText(i);
    if (suffix) *suffix = files->defaultSuffix();
    if (folder) *folder = files->directory().absolutePath();
    auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Read before anything is typed, so it holds the name that the program offered.
    if (typed && edit) *typed = edit->text();
    if (name.isEmpty()) {
      QTest::keyClick(files, Qt::Key_Escape);
      return;
    }
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

// Throws from inside event delivery, but only for QEvent::User, so that the events Qt sends of its
// own accord are handled as usual.
class TThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Stream read error");
    return QObject::event(e);
  }
};

}  // namespace

// Each test presses the window's buttons and checks the dialogs, the lists, Dic1 and the files
// that result. Expected dialogs are queued before the press, in the order they will open, because
// the click returns only when the last of them has closed. A count of the dialogs seen then shows
// that no other one came between.
class TDictionaryDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  // Runs after each test, a failed one included. The queue comes first because checking it also
  // empties it, and a failed check leaves the function at once. The cursor check catches a load
  // that ended without taking its busy cursor down.
  void cleanup() {
    QVERIFY2(NoAnswerLeft(), "a dialog that was expected did not show");
    TakeSeenDialogs();
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // No answer is queued, so a dialog opened here would stay unanswered. Of the file's three words
  // only "anemone" is expected, which shows that the list holds the passage's valid words and not
  // the dictionary's contents.
  void firstPressLoadsTheConfiguredDictionary() {
    TempDir dir;
    WriteFile(dir.Path("words.dic"), CodedFile({"anemone", "buttercup", "flower"}));
    WriteFile(dir.Path("Dic.ini"), DicIni(dir.Path("words.dic")));
    TDic1Scope scope(dir.Path(""));
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QVERIFY(TakeSeenDialogs().empty());
    QCOMPARE(Dic1->DicFileName, dir.Path("words.dic"));
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    QVERIFY(DicForm == nullptr);  // no dialog was needed
  }

  // Two presses on one window: the first is cancelled and must leave the settings and the list as
  // they were, the second picks a file that loads. The file is plain text with a capital and
  // punctuation, yet "Anemone," must be found as "anemone".
  void missingDictionaryAsksAndRemembersTheChoice() {
    TempDir dir;
    WriteFile(dir.Path("mine.dic"), "Anemone, buttercup.\n");
    const std::string ini = DicIni(dir.Path("gone.dic"));
    WriteFile(dir.Path("Dic.ini"), ini);
    TDic1Scope scope(dir.Path(""));
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);

    // Cancelled: the configured name is loaded anyway, and is not there.
    QStringList captions;
    QString suffix, folder;
    // One click opens both dialogs: Escape in the file dialog lets the load of "gone.dic" go
    // ahead, and its failure brings up the message box.
    AnswerOpenDialog(QString(), &captions, &suffix, &folder);
    PressOnNextMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    auto seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[0].title, QStringLiteral("Select Large dictionary"));
    QCOMPARE(captions, (QStringList{"Dictionaries (*.dic)", "Text files (*.txt)", "Any file (*.*)"}));
    QCOMPARE(suffix, QStringLiteral("dic"));
    // absolutePath gives no closing slash, while the folder's Path("") ends in one.
    QCOMPARE(folder + u'/', Q(dir.Path("")));
    QCOMPARE(seen[1].className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen[1].title, QStringLiteral("Tarnwise"));
    QCOMPARE(seen[1].text, Q("Dictionary file " + dir.Path("gone.dic") + " not found"));
    QVERIFY(!Dic1->Loaded);
    // Stays empty although candidates were listed before the press: without a loaded dictionary
    // nothing is accepted.
    QCOMPARE(form->ListBox2->Items().Count(), 0);
    QCOMPARE(ReadFile(dir.Path("Dic.ini")), ini);  // a cancel writes nothing

    // The next press asks again; a name typed without extension gets ".dic".
    AnswerOpenDialog(QStringLiteral("mine"));
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(TakeSeenDialogs().size(), std::size_t{1});
    QVERIFY(Dic1->Loaded);
    QCOMPARE(Dic1->DicFileName, dir.Path("mine.dic"));
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    // Only the key is looked for, as the rewritten file need not match the first one in its other
    // bytes.
    QVERIFY(ReadFile(dir.Path("Dic.ini")).find("Large Dictionary=" + dir.Path("mine.dic")) != std::string::npos);

    // The hidden form belongs to the window and goes with it.
    QVERIFY(DicForm != nullptr);
    // The cast asks at run time whether the object behind DicForm is a widget too; a null result
    // fails the next check before it is used.
    auto* hidden = dynamic_cast<QWidget*>(DicForm);
    QVERIFY(hidden && hidden->parentWidget() == form.get() && !hidden->isVisible());
    // Deletes the window now, and with it its child widgets, rather than at the end of the test.
    // DicForm must be null afterwards, not left pointing to the deleted form.
    form.reset();
    QVERIFY(DicForm == nullptr);
  }

  // The folder has no "Dic.ini", and "Full.Dic" is then tried without a question, so the first
  // press shows the error box alone. The bad header byte is 0x05, binary 00000101, whose top bit
  // is clear; the good line before it makes the reported line number 2.
  void damagedDictionaryIsReportedAndTheNextPressAsksAgain() {
    TempDir dir;
    // The second line's header byte lacks bit 7.
    WriteFile(dir.Path("Full.Dic"), CodedFile({"anemone"}) + "\x05x\r\n");
    TDic1Scope scope(dir.Path(""));
    auto form = MakeWindow();
    // A marker: a load that fails must leave the list's earlier contents in place, not clear them
    // first.
    form->ListBox2->Items().Add("earlier");
    PressOnNextMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    const auto seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, QStringLiteral("Tarnwise"));
    QCOMPARE(seen[0].text, Q("Dictionary file " + dir.Path("Full.Dic") + " is damaged at line 2."));
    QVERIFY(!Dic1->Loaded);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"earlier"});
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // The program carries on, and the next press offers the open dialog
    // again rather than the same error: cancelled, the configured file is
    // tried and fails as before; then another file is picked and loads.
    AnswerOpenDialog(QString());
    // Queued second because the cancelled file dialog closes before the load is tried and fails.
    PressOnNextMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    auto again = TakeSeenDialogs();
    QCOMPARE(again.size(), std::size_t{2});
    QCOMPARE(again[0].title, QStringLiteral("Select Large dictionary"));
    QCOMPARE(again[1].text, seen[0].text);
    QVERIFY(!Dic1->Loaded);

    WriteFile(dir.Path("mended.dic"), CodedFile({"anemone"}));
    AnswerOpenDialog(Q(dir.Path("mended.dic")));
    // Candidates are first listed here, as the valid-word button has only failed so far and had no
    // need of them. The result then replaces "earlier".
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(TakeSeenDialogs().size(), std::size_t{1});
    QVERIFY(Dic1->Loaded);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    QVERIFY(ReadFile(dir.Path("Dic.ini")).find("Large Dictionary=" + dir.Path("mended.dic")) != std::string::npos);
  }

  // The choice is written to the settings before the dictionary is loaded. The write fails, so
  // "mine.dic" stays unloaded although it is there and readable, and the second dialog is the
  // error box.
  void unwritableSettingsStopTheLoadWithAnErrorBox() {
    TempDir dir;
    WriteFile(dir.Path("mine.dic"), "anemone\n");
    // "Dic.ini" is a folder: it reads as missing and cannot be written.
    QVERIFY(QDir().mkpath(Q(dir.Path("Dic.ini"))));
    TDic1Scope scope(dir.Path(""));
    auto form = MakeWindow();
    AnswerOpenDialog(Q(dir.Path("mine.dic")));
    PressOnNextMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    const auto seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[1].title, QStringLiteral("Tarnwise"));
    QCOMPARE(seen[1].text, Q("Unable to write to " + dir.Path("Dic.ini") + "."));
    QVERIFY(!Dic1->Loaded);
  }

  // The rule compares the last character with the full stop, 0x2E. The digit 2 (0x32) and the
  // slash (0x2F) come after it and get one added; the double quote (0x22) comes before it and the
  // full stop equals it, so both texts stay as they are. An empty text has no last character and
  // stays empty.
  void errorBoxAddsAFullStopAfterALaterCharacter_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "File not found"
                            << "File not found.";
    QTest::newRow("digit") << "I/O error 32"
                           << "I/O error 32.";
    QTest::newRow("full stop already") << "Stream read error."
                                       << "Stream read error.";
    QTest::newRow("closing quote sorts before") << "Cannot open \"x\""
                                                << "Cannot open \"x\"";
    QTest::newRow("slash sorts after") << "in /tmp/"
                                       << "in /tmp/.";
    QTest::newRow("empty") << ""
                           << "";
  }
  void errorBoxAddsAFullStopAfterALaterCharacter() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(Q(TApplication::ErrorBoxText(message.toStdString())), shown);
  }

  // sendEvent passes through the application's notify, where the exception has to stop: Qt's own
  // event code is not made to be thrown through. The text gains its full stop on the way, as in
  // the table above.
  void notifyCatchesWhatAnEventHandlerThrows() {
    TThrowingObject thrower;
    PressOnNextMessageBox(QMessageBox::Ok);
    QEvent event(QEvent::User);
    // True although the handler threw: the event counts as handled once the box has been closed.
    QVERIFY(QCoreApplication::sendEvent(&thrower, &event));
    const auto seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, QStringLiteral("Tarnwise"));
    QCOMPARE(seen[0].text, QStringLiteral("Stream read error."));
  }

  // Keys and answers travel as int, a type that QtTest's tables know without registration. The
  // rows pin down what Escape means: Cancel where that button exists, otherwise No.
  void confirmationDialog_data() {
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter takes the default Yes") << true << int(Qt::Key_Return) << int(TModalResult::Yes);
    QTest::newRow("Escape answers Cancel") << true << int(Qt::Key_Escape) << int(TModalResult::Cancel);
    QTest::newRow("Escape answers No without Cancel") << false << int(Qt::Key_Escape) << int(TModalResult::No);
    QTest::newRow("Enter, Yes and No") << false << int(Qt::Key_Return) << int(TModalResult::Yes);
  }
  void confirmationDialog() {
    QFETCH(bool, withCancel);
    QFETCH(int, key);
    QFETCH(int, answer);
    QStringList buttons;
    // Reads the buttons while the box is still open. The reference to the local list holds because
    // Confirm returns only after the key has closed the box.
    OnNextModal([&buttons, key](QWidget* dialog) {
      // The ampersand marks a button's shortcut letter and is no part of the label.
      for (QAbstractButton* b : static_cast<QMessageBox*>(dialog)->buttons()) buttons << b->text().remove(u'&');
      QTest::keyClick(dialog, static_cast<Qt::Key>(key));
    });
    const TModalResult result = TestUserInterface().Confirm(
        "Save words.dic?", withCancel ? TConfirmButtons::YesNoCancel : TConfirmButtons::YesNo,
        TQuestionKind::SaveChanges);
    QCOMPARE(int(result), answer);
    const auto seen = TakeSeenDialogs();
    QCOMPARE(seen.at(0).title, QStringLiteral("Confirm"));
    QCOMPARE(seen.at(0).text, QStringLiteral("Save words.dic?"));
    // The order of a message box's buttons differs between platforms, so both lists are compared
    // in alphabetical order.
    buttons.sort();
    const QStringList expected = withCancel ? QStringList{"Cancel", "No", "Yes"} : QStringList{"No", "Yes"};
    QCOMPARE(buttons, expected);
  }

  // A file name that looks like markup (a link, say) is shown as it stands in
  // the message, the question and the error box alike.
  void fileNamesInMessagesAreNeverMarkup() {
    // Qt's default text format guesses from the content, and a tag like this one would make it
    // choose rich text: the message would show "x" as a link in place of the full name.
    const std::string name = "<a href=\"https://example.invalid/\">x</a>.dic";
    std::vector<int> formats;
    const auto record = [&formats] {
      OnNextModal([&formats](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // -1 marks a dialog that is no message box and equals no text format, so the comparison
        // below fails for it.
        formats.push_back(box ? int(box->textFormat()) : -1);
        dialog->close();
      });
    };
    record();
    TestUserInterface().ShowMessage("Dictionary file " + name + " not found");
    record();
    TestUserInterface().Confirm("Overwrite " + name + "?", TConfirmButtons::YesNo, TQuestionKind::Overwrite);
    record();
    // Hands the exception over directly, with no throw through the event loop. The name ends in
    // "c", which sorts after the full stop, so the box adds one.
    TApplication::HandleException(std::make_exception_ptr(std::runtime_error("Cannot open file " + name)));
    const auto seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{3});
    QCOMPARE(seen[0].text, Q("Dictionary file " + name + " not found"));
    QCOMPARE(seen[1].text, Q("Overwrite " + name + "?"));
    QCOMPARE(seen[2].text, Q("Cannot open file " + name + "."));
    QCOMPARE(formats, (std::vector<int>{Qt::PlainText, Qt::PlainText, Qt::PlainText}));
  }

  // Closing the window by its frame must not pass for a Yes or a No.
  void closingTheConfirmationAnswersCancel() {
    OnNextModal([](QWidget* dialog) { dialog->close(); });
    QCOMPARE(TestUserInterface().Confirm("Save x?", TConfirmButtons::YesNoCancel, TQuestionKind::SaveChanges),
             TModalResult::Cancel);
  }

  // A cancel returns false and must leave the caller's FileName whole, folder included. The dialog
  // itself shows only "last.dic", since it opens in that folder.
  void openDialogKeepsTheFileNameOnCancel() {
    TempDir dir;
    TOpenDialog dialog;
    dialog.Title = "Select a dictionary";
    dialog.Filter = "Dictionaries (*.dic)|*.dic|Any file (*.*)|*.*";
    dialog.InitialDir = dir.Path("");
    dialog.FileName = dir.Path("last.dic");
    QString typed;
    AnswerOpenDialog(QString(), nullptr, nullptr, nullptr, &typed);
    QVERIFY(!TestUserInterface().ExecuteOpenDialog(dialog));
    QCOMPARE(dialog.FileName, dir.Path("last.dic"));
    QCOMPARE(typed, QStringLiteral("last.dic"));  // the dialog offered the last name
    QCOMPARE(TakeSeenDialogs().at(0).title, QStringLiteral("Select a dictionary"));
  }

  // The filter text alternates captions and patterns, split at the bars. "Lists|*.txt;*.lst"
  // becomes "Lists (*.txt *.lst)", with spaces for semicolons, as Qt wants them. "*.*" becomes
  // "*", because Qt takes the full stop literally and would hide a file called "README".
  void anyFileFilterMatchesNamesWithoutAFullStop() {
    QCOMPARE(QtNameFilters("Dictionaries (*.dic)|*.dic|Lists|*.txt;*.lst|Any file (*.*)|*.*"),
             (QStringList{"Dictionaries (*.dic) (*.dic)", "Lists (*.txt *.lst)", "Any file (*.*) (*)"}));
  }

  void busyCursorShowsAndGoes() {
    TestUserInterface().SetBusyCursor(true);
    // overrideCursor is null when no override is set, so it is tested before its shape is asked
    // for.
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    TestUserInterface().SetBusyCursor(false);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    TestUserInterface().SetBusyCursor(false);  // one restore too many changes nothing
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }
};

// Supplies main. The moc output is included after it because a Q_OBJECT class defined in a source
// file is visible only here.
TARNWISE_WIDGET_TEST_MAIN(TDictionaryDialogsTest)
#include "dictionary_dialogs_test.moc"
