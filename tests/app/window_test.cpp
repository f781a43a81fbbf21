// The main window: its defaults, layout and tab order, both buttons in both
// orders, the highlight of a selected word, and the credit line.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

#include "ListBox.h"
#include "SpinEdit.h"
#include "StaticText.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/TempDir.h"

namespace {

// Compared byte for byte with what MemoText returns, so each line ends in CR LF, the last one
// included, and wording and spelling have to match the window's text exactly.
const char kInstructions[] =
    "Here's a simple program that performs quite a \r\n"
    "sophisticated test.  The puzzle is from the Mensa \r\n"
    "Puzzle-A-Day Calendar for September 23, 2009.\r\n"
    "\r\n"
    "It presents the text listed below requiring us to find \r\n"
    "the word that meets the requirements given and \r\n"
    "whose letters appear consecutively but in reverese \r\n"
    "order.\r\n"
    "\r\n"
    "Other similar puzzles could be solved by pasting text \r\n"
    "over the memo below and adjusting the word length \r\n"
    "appropriately.\r\n";

std::string DefaultPuzzle() { return ReadFile(std::string(TARNWISE_TEST_DATA) + "/default-puzzle.txt"); }

// selectedText() puts U+2029 where the selection crosses from one line to the next. Turning it
// into a line feed lets an expected value be written as "b\nc".
QString Selected(const QPlainTextEdit& memo) {
  return memo.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Records the addresses that the desktop is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls the handler by the slot's name through the meta-object, so the name has
  // to stay the "open" that creditLineOpensTheHomePage passes to setUrlHandler.
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration, apart from initTestCase,
// cleanup and the slots ending in _data, which supply the rows for the test they are named after.
// Each test makes its own window, so no text or list carries over to the next.
class TWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  // Runs after each test, and after each row of a test with data, so an answer left over from
  // PressOnNextMessageBox is reported against the test that arranged it.
  void cleanup() { QVERIFY2(NoAnswerLeft(), "a dialog that was expected did not show"); }

  void startsWithItsDefaults() {
    auto form = MakeWindow();
    QCOMPARE(form->windowTitle(), QStringLiteral("Tarnwise"));
    QCOMPARE(form->WordLength->text(), QStringLiteral("7"));
    QCOMPARE(form->WordLength->Value(), 7);
    QCOMPARE(TForm1::MemoText(*form->Memo1), std::string(kInstructions));
    QCOMPARE(TForm1::MemoText(*form->Memo2), DefaultPuzzle());
    QCOMPARE(form->ListBox1->Items().Count(), 0);
    QCOMPARE(form->ListBox2->Items().Count(), 0);
    QCOMPARE(form->ListBtn->text(), QStringLiteral("List possible words"));
    QCOMPARE(form->ValidWordBtn->text(), QStringLiteral("Find valid words"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Word Length"));
    QVERIFY(form->Label1->wordWrap());
    QVERIFY(form->StaticText1->text().contains(QStringLiteral("2026")));
    QVERIFY(form->StaticText1->text().contains(QStringLiteral("authors")));
    // Ties the visible text to the link behind it: an address ending in "/tarnwise-guide.html"
    // needs a credit line ending in "tarnwise-guide.html".
    QVERIFY(form->StaticText1->text().endsWith(QUrl(TForm1::HomePageUrl()).fileName()));
    for (QPlainTextEdit* memo : {form->Memo1, form->Memo2}) {
      QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QVERIFY(!memo->isReadOnly());
    }
  }

  void typedLinesJoinWithCrLf() {
    auto form = MakeWindow();
    form->Memo2->clear();
    form->Memo2->setFocus();
    QTest::keyClicks(form->Memo2, QStringLiteral("ab"));
    QTest::keyClick(form->Memo2, Qt::Key_Return);
    QTest::keyClicks(form->Memo2, QStringLiteral("cd"));
    // The document holds a single line break here and MemoText writes it as CR LF, so two typed
    // lines of two letters make six bytes.
    QCOMPARE(TForm1::MemoText(*form->Memo2), std::string("ab\r\ncd"));
  }

  void tabVisitsTheControlsInOrder() {
    auto form = MakeWindow();
    form->Memo1->setFocus();
    // The walk starts on Memo1, which is therefore the last entry: seven presses of Tab have to
    // come round to the starting point, so an extra control in the chain would show up.
    const std::vector<QWidget*> expected = {form->ListBtn,  form->Memo2,        form->ListBox1, form->WordLength,
                                            form->ListBox2, form->ValidWordBtn, form->Memo1};
    std::vector<QWidget*> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      // The spin edit's own line edit holds the focus for it.
      if (focus && focus->parentWidget() == form->WordLength) focus = form->WordLength;
      visited.push_back(focus);
    }
    QVERIFY(visited == expected);
    QCOMPARE(form->StaticText1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->Label1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->Memo1->toPlainText().count(u'\t'), 0);  // Tab moved on, it typed nothing
  }

  void layoutAt144PixelsPerInchIsTheDesign() {
    // Built directly instead of through MakeWindow, because the second argument fixes the
    // resolution. At 144 the factor is 1.0 and the design figures can be compared without allowing
    // for rounding.
    TForm1 form(nullptr, 144);
    struct TPlace {
      QWidget* control;
      QRect rect;
    };
    // Each rectangle is x, y, width and height. The credit line's 766 + 28 makes the window height
    // of 794, and its width is the window's 1004, so these figures have to change together.
    const TPlace places[] = {
        {form.Label1, {608, 0, 89, 49}},          {form.StaticText1, {0, 766, 1004, 28}},
        {form.Memo1, {33, 25, 490, 280}},         {form.ListBtn, {610, 118, 215, 34}},
        {form.Memo2, {41, 409, 490, 280}},        {form.ListBox1, {608, 169, 137, 536}},
        {form.WordLength, {608, 56, 65, 34}},     {form.ListBox2, {816, 313, 137, 392}},
        {form.ValidWordBtn, {816, 265, 169, 33}},
    };
    for (const TPlace& place : places) QCOMPARE(place.control->geometry(), place.rect);
    QCOMPARE(form.size(), QSize(1004, 794));
    QCOMPARE(form.ScaleFactor(), 1.0);
    QCOMPARE(form.Memo2->font().pixelSize(), 20);
    QCOMPARE(form.Memo2->font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.ListBox1->ItemHeight(), 23);
    const QFont credit = form.StaticText1->font();
    QCOMPARE(credit.pixelSize(), 20);
    QVERIFY(credit.bold() && credit.underline());
    QVERIFY(!form.Memo1->font().bold());
    QCOMPARE(form.StaticText1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form.StaticText1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }

  void layoutScalesToTheScreen() {
    auto form = MakeWindow();
    const double f = form->ScaleFactor();
    // With a factor of 0 and a window of no size the comparisons below would pass, so the factor
    // is bounded first.
    QVERIFY(f > 0.3 && f < 3);
    // One pixel of tolerance covers rounding: with a factor of 2/3 a width of 137 becomes 91.33,
    // and both 91 and 92 pass.
    const auto near = [f](int figure, int actual) { return std::abs(figure * f - actual) <= 1.0; };
    QVERIFY(near(1004, form->width()) && near(794, form->height()));
    QVERIFY(near(137, form->ListBox1->width()) && near(536, form->ListBox1->height()));
    QVERIFY(near(816, form->ValidWordBtn->x()) && near(265, form->ValidWordBtn->y()));
    QVERIFY(near(23, form->ListBox2->ItemHeight()));
    // The credit line stays docked to the bottom edge across the full width.
    QCOMPARE(form->StaticText1->geometry().bottom(), form->height() - 1);
    QCOMPARE(form->StaticText1->width(), form->width());
    // On the test's small screen the window is moved to lie inside it.
    QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
  }

  void listPossibleWordsFillsTheFirstList() {
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    const auto items = ItemsOf(*form->ListBox1);
    // A text of n letters has n - length + 1 runs, so the 233 letters of the default passage give
    // 227 runs of 7. They are taken from the end backwards: the first item is the passage's last
    // seven letters, ntacles, reversed, and the last item is its first seven, Youdont.
    QCOMPARE(items.size(), std::size_t{227});
    QCOMPARE(items.front(), std::string("selcatn"));
    QCOMPARE(items[209], std::string("anemone"));
    QCOMPARE(items.back(), std::string("tnoduoY"));
    QCOMPARE(form->ListBox1->model()->data(form->ListBox1->model()->index(209, 0)).toString(),
             QStringLiteral("anemone"));
  }

  void wordLengthIsHeldWhenTheButtonTakesTheFocus_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("runLength");
    QTest::addColumn<int>("runs");
    // The expected counts follow from the passage's 233 letters: 233 - 10 + 1 = 224 here and 233 -
    // 2 + 1 = 232 in the other rows.
    QTest::newRow("above the maximum becomes 10") << "15"
                                                  << "10" << 10 << 224;
    QTest::newRow("zero becomes 2") << "0"
                                    << "2" << 2 << 232;
    // Text that is no number is left in the edit as typed, and the listing falls back on the lower
    // limit.
    QTest::newRow("empty stays and lists runs of 2") << ""
                                                     << "" << 2 << 232;
    QTest::newRow("lone minus stays and lists runs of 2") << "-"
                                                          << "-" << 2 << 232;
  }
  void wordLengthIsHeldWhenTheButtonTakesTheFocus() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, runLength);
    QFETCH(int, runs);
    auto form = MakeWindow();
    TypeWordLength(*form, typed);
    // The click first takes the focus from the edit, which is when a typed number is brought into
    // range, and then presses the button, so the list is built from the corrected length.
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QVERIFY(form->ListBtn->hasFocus());
    QCOMPARE(form->WordLength->text(), shown);
    const auto items = ItemsOf(*form->ListBox1);
    QCOMPARE(static_cast<int>(items.size()), runs);
    for (const std::string& item : items) QCOMPARE(static_cast<int>(item.size()), runLength);
  }

  void bothButtonsInBothOrders() {
    // The order of these three declarations matters: the window is destroyed first, then the
    // scope, and last the folder whose path the scope was given.
    TWordFolder words("anemone\nbuttercup\nflower\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();

    // Find first: the dictionary loads, and there is nothing to list.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QVERIFY(Dic1->Loaded);
    QCOMPARE(Dic1->DicFileName, words.dir.Path("Full.Dic"));
    QCOMPARE(form->ListBox2->Items().Count(), 0);

    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    // Of the three words in the dictionary only anemone can match, as the runs have 7 letters
    // while buttercup has 9 and flower 6.
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    QCOMPARE(form->ListBox1->Items().Count(), 227);  // kept by Find

    // Again: the same words; the dictionary is not read again.
    ::remove(words.dir.Path("Full.Dic").c_str());
    // With the file gone, the result can only come from the words already in memory.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});

    // List again, for another length: the valid words stay on show.
    TypeWordLength(*form, QStringLiteral("9"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox1->Items().Count(), 225);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    // A second press replaces the list instead of adding to it: 233 - 9 + 1 = 225 items again, not
    // 450.
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox1->Items().Count(), 225);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    // Find now looks up runs of 9. The passage does not hide buttercup, the one word of that
    // length, so the list ends up empty and anemone from the earlier search is gone.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox2->Items().Count(), 0);
  }

  void validWordsKeepOrderAndRepeatsInLowerCase() {
    TWordFolder words("dog\ngod\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    // The thirteen letters read backwards are goddoGsidoGxx, which has eleven runs of 3. The run
    // at 0 is god and those at 3 and 8 are doG, so the result follows the order of the runs and
    // not that of the dictionary, where dog comes first.
    form->Memo2->setPlainText(QStringLiteral("xx God is God dog\n"));
    TypeWordLength(*form, QStringLiteral("3"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    // Reversed and cleaned: "godoGsidoGxx".
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"god", "dog", "dog"}));
  }

  // "A régal feast" hides lager: ListBox1 shows the run as it stands,
  // ListBox2 the word as it was looked up, and either selects "régal".
  void validWordsFoldAccentedLetters() {
    TWordFolder words("lager\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    form->Memo2->setPlainText(QString::fromUtf16(u"A r\u00E9gal feast"));
    TypeWordLength(*form, QStringLiteral("5"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"lager"}));
    // Reversed, the eleven letters are tsaeflagérA, and the run of 5 that starts at index 5 is
    // lagér. The item holds é as the single byte E9, not as the two bytes of UTF-8.
    QCOMPARE(ItemsOf(*form->ListBox1)[5], std::string("lag\xE9r"));
    ClickItem(*form->ListBox2, 0);
    QCOMPARE(Selected(*form->Memo2), QString::fromUtf16(u"r\u00E9gal"));
    ClickItem(*form->ListBox1, 5);
    QCOMPARE(Selected(*form->Memo2), QString::fromUtf16(u"r\u00E9gal"));
  }

  void selectingAnItemSelectsWhereItHides() {
    TWordFolder words("anemone\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    const QString passage = form->Memo2->toPlainText();

    ClickItem(*form->ListBox1, 209);
    QCOMPARE(Selected(*form->Memo2), QStringLiteral("enomena"));
    // The start is compared as well, since the text alone would not tell where in the passage the
    // selection lies.
    QCOMPARE(form->Memo2->textCursor().selectionStart(), passage.indexOf(QStringLiteral("enomena")));
    QCOMPARE(form->ListBox1->Items().Count(), 227);  // the list itself stays as it was

    ClickItem(*form->ListBox1, 0);
    QCOMPARE(Selected(*form->Memo2), QStringLiteral("ntacles"));
    // Row 0 here is the run that stands at row 209 of ListBox1. The row number does not tell where
    // a valid word hides, so its place has to be kept with it.
    ClickItem(*form->ListBox2, 0);
    QCOMPARE(Selected(*form->Memo2), QStringLiteral("enomena"));
  }

  void highlightCoversTheSeparatorsBetween_data() {
    QTest::addColumn<QString>("passage");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("selected");
    // Only letters count towards a run: abcde reversed gives ed, dc, cb and ba, and row 1, dc,
    // covers "c-d" in the passage with the hyphen between.
    QTest::newRow("separators inside the run") << "ab, c-d.e" << 2 << 1 << "c-d";
    QTest::newRow("across a line break") << "ab\ncd" << 2 << 1 << "b\nc";
    // One character of the passage counts as three full stops, so positions beyond it differ by
    // two between the passage and the cleaned text. The selection has to use the passage's own
    // positions.
    QTest::newRow("ellipsis is three full stops")
        << QString::fromUtf16(u"ab\u2026cd") << 2 << 1 << QString::fromUtf16(u"b\u2026c");
    QTest::newRow("curly apostrophe") << QString::fromUtf16(u"don\u2019t") << 3 << 0
                                      << QString::fromUtf16(u"on\u2019t");
    // The character takes two UTF-16 units but one place in a run. Written as X, the reversed text
    // is cbXa with the runs cb, bX and Xa, and row 2 selects the "a" and both units. If it took
    // two places, row 2 would be XX.
    QTest::newRow("character beyond 16 bits")
        << QString::fromUtf16(u"a\U0001F600bc") << 2 << 2 << QString::fromUtf16(u"a\U0001F600");
    QTest::newRow("soft hyphen inside the run")
        << QString::fromUtf16(u"ab\u00ADcd") << 2 << 1 << QString::fromUtf16(u"b\u00ADc");
    // Reversed, the twelve letters are yllanemonehp, and the run at row 3 is anemone. The
    // zero-width space takes no place in the run but lies inside the selection.
    QTest::newRow("zero-width space inside the run")
        << QString::fromUtf16(u"pheno\u200Bmenally") << 7 << 3 << QString::fromUtf16(u"eno\u200Bmena");
    // The letter keeps its place although Windows-1252 lacks it: reversed, the text is otōK, and
    // row 1 is tō.
    QTest::newRow("letter outside Windows-1252")
        << QString::fromUtf16(u"K\u014Dto") << 2 << 1 << QString::fromUtf16(u"\u014Dt");
  }
  void highlightCoversTheSeparatorsBetween() {
    QFETCH(QString, passage);
    QFETCH(int, length);
    QFETCH(int, row);
    QFETCH(QString, selected);
    auto form = MakeWindow();
    form->Memo2->setPlainText(passage);
    TypeWordLength(*form, QString::number(length));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    // Ends the test when the passage gave too few runs, before ClickItem is asked for a row that
    // the list does not have.
    QVERIFY(form->ListBox1->Items().Count() > row);
    ClickItem(*form->ListBox1, row);
    QCOMPARE(Selected(*form->Memo2), selected);
  }

  void noHighlightOnceThePassageIsEdited() {
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    form->Memo2->moveCursor(QTextCursor::Start);
    // This moves the passage on by four characters while ListBox1 keeps the runs from before, so
    // the old positions would mark the wrong letters.
    form->Memo2->insertPlainText(QStringLiteral("Now "));
    form->Memo2->moveCursor(QTextCursor::Start);
    ClickItem(*form->ListBox1, 209);
    QVERIFY(!form->Memo2->textCursor().hasSelection());
  }

  void longSelectionScrollsIntoView() {
    auto form = MakeWindow();
    QString passage;
    for (int i = 0; i < 400; ++i) passage += QStringLiteral("line %1 of filler text\n").arg(i);
    // Seven letters, the default word length, so the whole line forms the first run.
    passage += QStringLiteral("zyxwvut\n");
    form->Memo2->setPlainText(passage);
    // Puts the view at the top, with the last line some 400 lines below it, so the click has to
    // scroll.
    form->Memo2->moveCursor(QTextCursor::Start);
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    ClickItem(*form->ListBox1, 0);  // "tuvwxyz" reversed: the passage's last run
    QCOMPARE(Selected(*form->Memo2), QStringLiteral("zyxwvut"));
    const QRect cursor = form->Memo2->cursorRect();
    QVERIFY(form->Memo2->viewport()->rect().intersects(cursor));
  }

  void creditLineOpensTheHomePage() {
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    auto form = MakeWindow();
    QTest::mouseClick(form->StaticText1, Qt::LeftButton);
    // Taken off before the checks, as a failing QCOMPARE returns at once.
    // aGuideThatCannotBeOpenedIsGivenByItsPlace needs file addresses to have no handler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.opened.size(), 1);
    const QUrl url = recorder.opened.front();
    QVERIFY(url.isLocalFile());
    QVERIFY(url.toLocalFile().endsWith(QStringLiteral("/tarnwise-guide.html")));
    QCOMPARE(url.toString(), TForm1::HomePageUrl());
    QVERIFY(form->isVisible());  // the program carries on
    QVERIFY(TakeSeenDialogs().empty());
  }

  void pasteReplacesTheSelectionAsOneStep() {
    auto form = MakeWindow();
    form->Memo2->setPlainText(QStringLiteral("old passage"));
    form->Memo2->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("new\r\nlines\ttoo\n"));
    form->Memo2->paste();
    // The pasted CR LF becomes one line break and the tab stays. A single undo has to bring back
    // "old passage", so removing the selection and inserting the text must form one edit.
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("new\nlines\ttoo\n"));
    QCOMPARE(form->Memo2->textCursor().position(), form->Memo2->toPlainText().size());
    form->Memo2->undo();
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("old passage"));
    // Rich text on the clipboard goes in as its plain text.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b> words"));
    data->setText(QStringLiteral("bold words"));
    // The clipboard takes ownership of the data, which is why nothing deletes it here.
    QGuiApplication::clipboard()->setMimeData(data);
    // Moving to the end also clears any selection left by the undo, which the paste would
    // otherwise replace.
    form->Memo2->moveCursor(QTextCursor::End);
    form->Memo2->paste();
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("old passagebold words"));
  }

  void aGuideThatCannotBeOpenedIsGivenByItsPlace() {
    // Offscreen there is nothing to open a page with: the credit line and F1
    // each say where the guide is, in a message box.
    auto form = MakeWindow();
    const QString where = QUrl(TForm1::HomePageUrl()).toLocalFile();
    const QString text =
        QStringLiteral("The guide could not be opened: no program to show it was found.\n\nIt is at:\n") + where;
    // The answer is arranged before the click, because the box has been shown and closed by the
    // time the click returns. Each call covers one box, hence the second call ahead of F1.
    PressOnNextMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form->StaticText1, Qt::LeftButton);
    PressOnNextMessageBox(QMessageBox::Ok);
    form->activateWindow();
    // A widget gets the keyboard focus only while its window is active, so the window is waited
    // for before ListBox1 is given the focus and F1.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->ListBox1->setFocus();
    QTest::keyClick(form->ListBox1, Qt::Key_F1);
    const std::vector<TSeenDialog> seen = TakeSeenDialogs();
    QCOMPARE(seen.size(), std::size_t{2});
    for (const TSeenDialog& dialog : seen) {
      QCOMPARE(dialog.className, QStringLiteral("QMessageBox"));
      QCOMPARE(dialog.title, QStringLiteral("Tarnwise"));
      QCOMPARE(dialog.text, text);
    }
    QVERIFY(where.endsWith(QStringLiteral("/tarnwise-guide.html")));
    QVERIFY(form->isVisible());
  }
};

// The .moc include has to come after the classes: they use Q_OBJECT in a .cpp file, and the
// generated code needs their definitions.
TARNWISE_WIDGET_TEST_MAIN(TWindowTest)
#include "window_test.moc"
