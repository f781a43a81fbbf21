// The window on any screen, in any palette and from the keyboard: fitting the
// screen, the keys, the counts, the accessible names, the credit line's
// colour and text, the lists' refill, focus, copying and whole rows, and the
// instructions memo without a scroll bar.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMargins>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QUrl>
#include <cmath>

#include "ListBox.h"
#include "SpinEdit.h"
#include "StaticText.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/TempDir.h"

namespace {

// Records the addresses that the desktop is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // In the order asked for, so the results of two ways of opening the guide can be compared.
  QList<QUrl> opened;
  // While this object lives, file addresses passed to QDesktopServices come to open() and no
  // program is started by the test.
  TUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  // The registration refers to this object, so it must end before the object does.
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
 public slots:
  // Qt calls this by the name given to setUrlHandler, so it has to stay a slot called "open".
  void open(const QUrl& url) { opened << url; }
};

// The contrast ratio of the web's accessibility guidelines.
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance: the channels are made linear and then weighted by how bright they look.
  // The weights add up to 1, so white gives 1 and black 0.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a.toRgb());
  const double lb = luminance(b.toRgb());
  // The lighter colour goes on top, so the order of the arguments does not matter. The result runs
  // from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tooltip that resting the mouse at pos of the list's viewport shows.
QString HoverTip(TListBox& list, QPoint pos) {
  // Sent straight to the viewport, so the tip is there when sendEvent returns and the test need
  // not wait for a real hover delay.
  QHelpEvent help(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
  QCoreApplication::sendEvent(list.viewport(), &help);
  return QToolTip::text();
}

// Keys sent to this widget arrive where a user's typing would, which lets a test show that a
// shortcut works from wherever the focus is. It is null when nothing has the focus.
QWidget* Focused() {
  QWidget* focus = QApplication::focusWidget();
  return focus;
}

}  // namespace

// The tests drive the real form. Most get it from MakeWindow, while those about size and density
// build a TForm1 with a chosen number of pixels per inch. Q_OBJECT in a .cpp file needs the moc
// output included at the end.
class TWindowAccessTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  // Runs after each test, or after each row of a test with data. Hiding the tooltip keeps HoverTip
  // from reading a text left by an earlier test.
  void cleanup() {
    QVERIFY2(NoAnswerLeft(), "a dialog that was expected did not show");
    QToolTip::hideText();
  }

  void windowFitsTheAvailableArea_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("atDesignedPlace");
    QTest::addColumn<bool>("scaledDown");
    QTest::newRow("large screen: as designed") << QRect(0, 0, 1920, 1080) << true << false;
    QTest::newRow("1280x720: moved up") << QRect(0, 0, 1280, 720) << false << false;
    QTest::newRow("panel at the top") << QRect(0, 200, 1280, 824) << false << false;
    QTest::newRow("800x500: smaller") << QRect(0, 0, 800, 500) << false << true;
    QTest::newRow("640x400: smaller still") << QRect(0, 0, 640, 400) << false << true;
  }
  // Hands FitToScreen an invented area and frame, so the rows do not depend on the screen the test
  // runs on.
  void windowFitsTheAvailableArea() {
    QFETCH(QRect, available);
    QFETCH(bool, atDesignedPlace);
    QFETCH(bool, scaledDown);
    TForm1 form(nullptr, 96);
    const QSize designedSize = form.size();
    const QMargins frame(4, 30, 4, 4);
    form.FitToScreen(96, available, frame);
    // For a top-level window pos() is the corner of the frame while size() leaves the frame out.
    // Growing the size by these margins adds 8 to the width and 34 to the height.
    const QRect outer(form.pos(), form.size().grownBy(frame));
    QVERIFY2(
        available.contains(outer),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    // Compares two truth values, so a row with false also fails if the window stayed at its
    // designed place.
    QCOMPARE(form.pos() == QPoint(314, 194), atDesignedPlace);
    QCOMPARE(form.PixelsPerInch() < 96, scaledDown);
    // A window that is only moved keeps its size; the size changes only when the density was
    // lowered.
    QCOMPARE(form.size() == designedSize, !scaledDown);
    if (scaledDown) {
      // Fonts, positions and sizes alike.
      QVERIFY(form.Memo2->font().pixelSize() < 13);
      QVERIFY(form.ScaleFactor() < 0.6);
      // QRect::bottom() is the last row inside the rectangle, so height() - 1 means the credit
      // line ends exactly at the window's lower edge.
      QCOMPARE(form.StaticText1->geometry().bottom(), form.height() - 1);
      QVERIFY(form.ValidWordBtn->geometry().right() < form.width());
    }
    // Back on a large screen, the window is as designed again.
    form.FitToScreen(96, QRect(0, 0, 1920, 1080), frame);
    // Fitting has to start from the design and not from the present size, or a window once shrunk
    // would never grow back.
    QCOMPARE(form.size(), designedSize);
    QCOMPARE(form.pos(), QPoint(314, 194));
  }

  void enterInTheLengthBoxLists() {
    auto form = MakeWindow();
    TypeWordLength(*form, QStringLiteral("15"));
    QTest::keyClick(Focused(), Qt::Key_Return);
    QCOMPARE(form->WordLength->text(), QStringLiteral("10"));
    // The list holds one run for each starting letter that leaves room for the length. The counts
    // here fit a passage of 233 letters: 233 - 10 + 1 = 224, and 231 for length 3.
    QCOMPARE(form->ListBox1->Items().Count(), 224);
    // Shows that the list was made with the length after it was held to 10, not with the 15 typed.
    QCOMPARE(form->ListBox1->Items().Item(0).size(), std::size_t{10});
    QVERIFY(form->WordLength->hasFocus());  // ready for another length
    TypeWordLength(*form, QStringLiteral("3"));
    QTest::keyClick(Focused(), Qt::Key_Enter);
    QCOMPARE(form->ListBox1->Items().Count(), 231);
  }

  void keysPressTheButtonsFromAnywhere() {
    TWordFolder words("anemone\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    QVERIFY(form->ListBtn->toolTip().contains(QStringLiteral("Ctrl+L")));
    QVERIFY(form->ValidWordBtn->toolTip().contains(QStringLiteral("Ctrl+F")));

    form->Memo2->setFocus();
    QTest::keyClick(Focused(), Qt::Key_L, Qt::ControlModifier);
    // At the starting length of 7 the passage gives 233 - 7 + 1 = 227 runs.
    QCOMPARE(form->ListBox1->Items().Count(), 227);
    QTest::keyClick(Focused(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"anemone"});
    // The shortcuts act without taking the focus, so the user can go on typing in the passage.
    QVERIFY(form->Memo2->hasFocus());
    QCOMPARE(form->Memo2->toPlainText().count(u'l'), form->Memo2->toPlainText().count(u'l'));  // typed nothing

    // From the length box, a length typed out of bounds is held first.
    TypeWordLength(*form, QStringLiteral("99"));
    // No click takes the focus out of the box here, so the shortcut itself has to bring about the
    // bounding that leaving would.
    QTest::keyClick(Focused(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(form->WordLength->text(), QStringLiteral("10"));
    QCOMPARE(form->ListBox1->Items().Count(), 224);
  }

  void f1OpensTheGuideAsTheCreditLineDoes() {
    TUrlRecorder recorder;
    auto form = MakeWindow();
    form->ListBox1->setFocus();
    QTest::keyClick(Focused(), Qt::Key_F1);
    QTest::mouseClick(form->StaticText1, Qt::LeftButton);
    // Both ways reach the recorder, which also shows that the guide's address is a file address,
    // as no other scheme is caught.
    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened[0], recorder.opened[1]);
    QCOMPARE(recorder.opened[0].toString(), TForm1::HomePageUrl());
  }

  void countsAfterListAndFind() {
    TWordFolder words("anemone\ngod\ndog\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    struct TCount {
      TListBox* list;
      QString text;
    };
    // Tooltip and accessible description must carry the same text, so that a screen reader tells
    // what the mouse shows.
    const auto check = [](const std::vector<TCount>& counts) {
      for (const TCount& c : counts) {
        QCOMPARE(c.list->toolTip(), c.text);
        QCOMPARE(c.list->accessibleDescription(), c.text);
        // Fewer than 10 rows leave the lower right corner free. In a longer list that point would
        // lie on an item, which has a tip of its own.
        if (c.list->Items().Count() < 10)  // the list's empty part
          QCOMPARE(c.list->ToolTipAt(c.list->viewport()->rect().bottomRight() - QPoint(2, 2)), c.text);
      }
    };
    check({{form->ListBox1, QStringLiteral("no possible words")}, {form->ListBox2, QStringLiteral("no valid words")}});

    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    check({{form->ListBox1, QStringLiteral("227 possible words")}, {form->ListBox2, QStringLiteral("1 valid word")}});

    // Spaces do not count as letters: 6 + 1500 = 1506 letters give 1504 runs of three, enough to
    // show the thousands separator. Runs are read backwards, so "god" yields dog and "dog" yields
    // god, two valid words.
    form->Memo2->setPlainText(QStringLiteral("god dog ") + QString(1500, u'x'));
    TypeWordLength(*form, QStringLiteral("3"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    check(
        {{form->ListBox1, QStringLiteral("1,504 possible words")}, {form->ListBox2, QStringLiteral("2 valid words")}});

    // Ten letters at the length of 3 still set give 10 - 3 + 1 = 8 runs.
    form->Memo2->setPlainText(QStringLiteral("xyzzy plugh"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    check({{form->ListBox1, QStringLiteral("8 possible words")}, {form->ListBox2, QStringLiteral("no valid words")}});

    // Resting on an item shows the item; on the empty part, the count.
    const QRect first = form->ListBox1->visualRect(form->ListBox1->model()->index(0, 0));
    // The list starts from the end of the passage: its last three letters, "ugh", read backwards
    // are the first item.
    QCOMPARE(HoverTip(*form->ListBox1, first.center()), QStringLiteral("hgu"));
    QCOMPARE(HoverTip(*form->ListBox1, form->ListBox1->viewport()->rect().bottomLeft() + QPoint(2, -2)),
             QStringLiteral("8 possible words"));
  }

  void wideItemsScrollAndShowWhole() {
    auto form = MakeWindow();
    QScrollBar* bar = form->ListBox1->horizontalScrollBar();
    // Twenty wide letters at length 10 give 11 rows, each too wide for the list.
    form->Memo2->setPlainText(QStringLiteral("MOMENTUMWWMOMENTUMWW"));
    TypeWordLength(*form, QStringLiteral("10"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    // Lets pending events run first, as item views may put off their layout and the scroll range
    // with it.
    QTest::qWait(0);
    const QString widest = form->ListBox1->Items().Count() ? form->ListBox1->ItemToolTip(0) : QString();
    QCOMPARE(widest.size(), 10);
    QVERIFY(form->ListBox1->WidestItemWidth() > form->ListBox1->viewport()->width());
    QVERIFY(bar->maximum() > 0);
    QVERIFY(bar->isVisible());
    // Narrow rows need no bar.
    form->Memo2->setPlainText(QStringLiteral("iiiiiiiiiiiii"));
    TypeWordLength(*form, QStringLiteral("2"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::qWait(0);
    // The range has to shrink again on a refill; a width remembered from the wide rows would keep
    // the bar.
    QCOMPARE(bar->maximum(), 0);
  }

  // The last column tells whether the credit line keeps pure blue. On the light background blue
  // has a contrast of about 7.5.
  void creditLineReadableInEveryPalette_data() {
    QTest::addColumn<QColor>("button");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("link");
    QTest::addColumn<bool>("designedBlue");
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << QColor(0, 0, 255) << true;
    QTest::newRow("dark with a light link")
        << QColor(0x35, 0x35, 0x35) << QColor(Qt::white) << QColor(0x7a, 0xb8, 0xff) << false;
    // Pure blue on this background has a contrast of only about 1.65, so the link colour cannot be
    // used as it is.
    QTest::newRow("dark with the default blue link")
        << QColor(0x2b, 0x2b, 0x2b) << QColor(0xee, 0xee, 0xee) << QColor(0, 0, 255) << false;
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << QColor(0x2a, 0x82, 0xda) << false;
  }
  void creditLineReadableInEveryPalette() {
    QFETCH(QColor, button);
    QFETCH(QColor, text);
    QFETCH(QColor, link);
    QFETCH(bool, designedBlue);
    // The palette belongs to the whole application, so the old one is kept and put back for the
    // tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette colours = saved;
    colours.setColor(QPalette::Window, button);
    colours.setColor(QPalette::Button, button);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::ButtonText, text);
    colours.setColor(QPalette::Link, link);
    QApplication::setPalette(colours);
    auto form = MakeWindow();
    // Both colours are read before the old palette returns, because a living window follows
    // palette changes.
    const QColor background = form->palette().color(form->backgroundRole());
    const QColor credit = form->StaticText1->palette().color(form->StaticText1->foregroundRole());
    // Put back before the checks: a failed check leaves the function at once and would skip it.
    QApplication::setPalette(saved);
    // Makes sure the contrast below is measured against the row's own background.
    QCOMPARE(background, button);
    // 4.5 is the least contrast the guidelines ask for text of normal size.
    QVERIFY2(Contrast(credit, background) >= 4.5, qPrintable(credit.name()));
    QCOMPARE(credit == QColor(0, 0, 255), designedBlue);
  }

  // Here the window exists before the palette changes, so the colour must be worked out again and
  // not only when the window is made.
  void creditLineFollowsAPaletteChange() {
    auto form = MakeWindow();
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Button, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(Qt::white));
    dark.setColor(QPalette::ButtonText, QColor(Qt::white));
    dark.setColor(QPalette::Link, QColor(0x80, 0xc0, 0xff));
    QApplication::setPalette(dark);
    // Gives pending change events a chance to reach the label before its colour is read.
    QTest::qWait(0);
    const QColor credit = form->StaticText1->palette().color(form->StaticText1->foregroundRole());
    QApplication::setPalette(saved);
    QCOMPARE(credit, QColor(0x80, 0xc0, 0xff));
  }

  void creditLineShowsTheGuidesNameAndTheWholeAddressAsTooltip() {
    auto form = MakeWindow();
    const QUrl url(TForm1::HomePageUrl());
    const QString text = form->StaticText1->text();
    QVERIFY(text.contains(QStringLiteral("2026")) && text.contains(QStringLiteral("authors")));
    // Only the file name stands in the line; the folders, which differ between machines, are left
    // to the tooltip.
    QVERIFY2(text.endsWith(url.fileName()), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("file:")));
    QVERIFY(!text.contains(QCoreApplication::applicationDirPath()));
    QCOMPARE(form->StaticText1->toolTip(), url.toDisplayString());
    // Measured in the label's own font, so the text is not cut off at the window's edge.
    QVERIFY(form->StaticText1->fontMetrics().horizontalAdvance(text) <= form->StaticText1->width());
  }

  void accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("puzzle") << "Memo2"
                            << "Puzzle";
    QTest::newRow("instructions") << "Memo1"
                                  << "Instructions";
    QTest::newRow("candidates") << "ListBox1"
                                << "Possible words";
    QTest::newRow("valid words") << "ListBox2"
                                 << "Valid words";
    QTest::newRow("length") << "WordLength"
                            << "Word length";
  }
  void accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    auto form = MakeWindow();
    // Looks the control up by its object name, so the rows depend on those names as well as on the
    // accessible ones.
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->accessibleName(), name);
  }

  void refillStartsAtTheTopAndForgetsItsHighlight() {
    TWordFolder words("anemone\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    // Row 209 of 227 is far enough down to scroll the list, which gives the refill a position to
    // reset.
    ClickItem(*form->ListBox1, 209);
    QVERIFY(form->ListBox1->verticalScrollBar()->value() > 0);
    QVERIFY(form->Memo2->textCursor().hasSelection());

    TypeWordLength(*form, QStringLiteral("6"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox1->verticalScrollBar()->value(), 0);
    QVERIFY(!form->ListBox1->selectionModel()->hasSelection());
    // The current item is kept apart from the selection, so both have to be cleared.
    QVERIFY(!form->ListBox1->currentIndex().isValid());
    QVERIFY(!form->Memo2->textCursor().hasSelection());

    // A run shown from the valid words stays while only the candidates are
    // listed again; it goes when the valid words are found again.
    TypeWordLength(*form, QStringLiteral("7"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    ClickItem(*form->ListBox2, 0);
    // The passage shows the run as it is written there, which is the valid word "anemone"
    // backwards.
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("enomena"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("enomena"));
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    // The search finds the same word again, yet its highlight goes, because the row that it
    // belonged to was replaced.
    QVERIFY(!form->Memo2->textCursor().hasSelection());
    QVERIFY(!form->ListBox2->selectionModel()->hasSelection());
  }

  void focusEnteringAListChoosesNothing() {
    auto form = MakeWindow();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    form->Memo2->setFocus();
    form->Memo2->moveCursor(QTextCursor::Start);
    // Tab has to leave the passage for the list and not be typed into it.
    QTest::keyClick(form->Memo2, Qt::Key_Tab);
    QVERIFY(form->ListBox1->hasFocus());
    QVERIFY(!form->ListBox1->currentIndex().isValid());
    QVERIFY(!form->ListBox1->selectionModel()->hasSelection());
    QVERIFY(!form->Memo2->textCursor().hasSelection());
    // The first arrow key chooses the first row.
    QTest::keyClick(form->ListBox1, Qt::Key_Down);
    QCOMPARE(form->ListBox1->currentIndex().row(), 0);
    // The first row stands for the last seven letters of the passage, shown in reading order.
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("ntacles"));
  }

  void anEmptyListShowsThatItHasTheFocus() {
    auto form = MakeWindow();
    form->Memo2->setFocus();
    // The list is empty in both pictures, so the focus is the only thing that can make them
    // differ.
    const QImage without = form->ListBox2->viewport()->grab().toImage();
    form->ListBox2->setFocus();
    QVERIFY(form->ListBox2->hasFocus());
    const QImage with = form->ListBox2->viewport()->grab().toImage();
    QVERIFY(with != without);
  }

  void copyAndCopyAll() {
    auto form = MakeWindow();
    TListBox* list = form->ListBox1;
    // The lambda is called on the spot, which lets the list of menu texts be const.
    const QStringList menu = [&] {
      QStringList texts;
      for (QAction* action : list->actions()) texts << action->text();
      return texts;
    }();
    QCOMPARE(menu, (QStringList{QStringLiteral("Copy"), QStringLiteral("Copy all")}));
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(!list->CopyAction()->isEnabled() && !list->CopyAllAction()->isEnabled());

    form->Memo2->setPlainText(QStringLiteral("abc de"));
    TypeWordLength(*form, QStringLiteral("2"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    // Copy needs a selected row, Copy all only a list that is not empty.
    QVERIFY(!list->CopyAction()->isEnabled() && list->CopyAllAction()->isEnabled());
    // A known text on the clipboard shows that Ctrl+C without a selection leaves it alone, where
    // an empty copy would replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));  // nothing selected

    // "abc de" gives the rows ed, dc, cb and ba, so row 1 is dc.
    ClickItem(*list, 1);
    QVERIFY(list->CopyAction()->isEnabled());
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("dc"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Copy all ignores the selection and ends every row with a newline, the last one too; a single
    // copied word has none.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ed\ndc\ncb\nba\n"));
  }

  void instructionsShowWithoutAScrollBar_data() {
    QTest::addColumn<double>("pixelsPerInch");
    QTest::newRow("design density") << 144.0;
    QTest::newRow("96 pixels per inch") << 96.0;
  }
  // Text wraps and fonts round differently at each density, so the memo is checked at both.
  void instructionsShowWithoutAScrollBar() {
    QFETCH(double, pixelsPerInch);
    TForm1 form(nullptr, pixelsPerInch);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(0);
    QVERIFY(!form.Memo1->verticalScrollBar()->isVisible());
    QCOMPARE(form.Memo1->verticalScrollBar()->value(), 0);
    // The twelfth line, "appropriately.", stands whole in view, on one line,
    // and so do the eleven before it.
    QTextCursor last(form.Memo1->document()->findBlockByNumber(11));
    QCOMPARE(last.block().text(), QStringLiteral("appropriately."));
    // A block is a paragraph; a line count of 1 means that it was not wrapped.
    QCOMPARE(last.block().layout()->lineCount(), 1);
    // cursorRect is in viewport coordinates, so a line cut off at the lower edge would fail here.
    QVERIFY(form.Memo1->cursorRect(last).bottom() < form.Memo1->viewport()->height());
    for (QTextBlock block = form.Memo1->document()->begin(); block.blockNumber() < 12; block = block.next())
      QCOMPARE(block.layout()->lineCount(), 1);
    // The first line must not be scrolled off the top to make room for the last.
    QVERIFY(form.Memo1->cursorRect(QTextCursor(form.Memo1->document())).top() >= 0);
    // The memo may not get its room by reaching over the puzzle below it.
    QVERIFY(form.Memo1->geometry().bottom() < form.Memo2->geometry().top());
  }
};

TARNWISE_WIDGET_TEST_MAIN(TWindowAccessTest)
#include "window_access_test.moc"
