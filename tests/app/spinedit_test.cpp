// The word-length spin edit: its value, the bounds on leaving it and on
// stepping, the keys it takes, pasting and the auto-repeat of its arrows.
#include "SpinEdit.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

#include "WidgetTestSupport.h"

namespace {

// Counts the refused keys and finds the arrow buttons.
class TProbeSpinEdit : public TSpinEdit {
 public:
  using QAbstractSpinBox::lineEdit;
  using TSpinEdit::TSpinEdit;
  // Tests compare this with zero to show that a key was taken, or with the number of characters
  // refused.
  int beeps = 0;

  // Asks the current style where the arrow lies, so the clicks land whatever style is in use. The
  // point is in the widget's own coordinates, as QTest's mouse functions expect.
  QPoint ButtonCentre(QStyle::SubControl button) const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
  }

 protected:
  // Counting stands in for the base class's Beep, which makes a refusal something a test can read.
  void Beep() override { ++beeps; }
};

// A window with the spin edit set up as the main window's, and a button to
// take the focus from it.
struct TSpinWindow {
  // Owns the layout and both widgets below as their parent, so they go when this struct does.
  QWidget window;
  TProbeSpinEdit* spin;
  QPushButton* other;

  // Starts from 7 within the bounds 2 to 10, with the focus in the spin edit, so a test can send
  // keys at once.
  TSpinWindow() {
    auto* layout = new QVBoxLayout(&window);
    spin = new TProbeSpinEdit(&window);
    spin->setMinValue(2);
    spin->setMaxValue(10);
    spin->setIncrement(1);
    spin->setValue(7);
    // The C locale's decimal separator is the full stop, so the rows that type "3.5" or expect a
    // comma to be refused do not depend on the machine's locale.
    spin->setLocale(QLocale::c());
    other = new QPushButton(QStringLiteral("other"), &window);
    layout->addWidget(spin);
    layout->addWidget(other);
    window.show();
    // Widgets gain the keyboard focus only in an active window, and the test of leaving the field
    // checks hasFocus().
    QApplication::setActiveWindow(&window);
    QVERIFY2(QTest::qWaitForWindowActive(&window), "window not active");
    spin->setFocus();
  }

  // Writes to the inner line edit without key events, so a test can start from text that typing
  // would refuse, such as "abc".
  void SetText(const QString& text) { spin->lineEdit()->setText(text); }
  QString Text() const { return spin->text(); }
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. Having Q_OBJECT in a .cpp file is why the moc output is included at the
// end.
class TSpinEditTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  void valueIsTheIntegerTheTextSpells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain number") << "7" << 7;
    QTest::newRow("with plus sign") << "+5" << 5;
    QTest::newRow("negative, out of bounds") << "-3" << -3;
    QTest::newRow("beyond the maximum") << "15" << 15;
    QTest::newRow("empty text is the minimum") << "" << 2;
    QTest::newRow("lone minus is the minimum") << "-" << 2;
    QTest::newRow("decimal separator is no integer") << "1.5" << 2;
    QTest::newRow("letters pasted in") << "abc" << 2;
    QTest::newRow("largest 32-bit integer") << "2147483647" << INT_MAX;
    // One more than INT_MAX counts as no integer and reads as the minimum 2, while INT_MAX itself
    // is read as it stands although the maximum is 10.
    QTest::newRow("one beyond 32 bits") << "2147483648" << 2;
    QTest::newRow("smallest 32-bit integer") << "-2147483648" << INT_MIN;
    QTest::newRow("far beyond 32 bits") << "99999999999999999999" << 2;
  }
  void valueIsTheIntegerTheTextSpells() {
    QFETCH(QString, text);
    QFETCH(int, value);
    TSpinWindow w;
    w.SetText(text);
    QCOMPARE(w.spin->Value(), value);
    // Reading the value must not rewrite the text: "15" gives 15 and stays "15", since holding it
    // within the bounds waits until the field is left.
    QCOMPARE(w.Text(), text);
  }

  void leavingHoldsTheTextWithinTheBounds_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("above the maximum") << "15"
                                       << "10";
    QTest::newRow("zero") << "0"
                          << "2";
    QTest::newRow("negative") << "-3"
                              << "2";
    QTest::newRow("within the bounds") << "5"
                                       << "5";
    QTest::newRow("at the maximum") << "10"
                                    << "10";
    // Value() would read this as 2, yet leaving does not write that 2 into the field.
    QTest::newRow("no integer stays") << "-"
                                      << "-";
    QTest::newRow("empty stays") << ""
                                 << "";
    QTest::newRow("decimal stays") << "3.5"
                                   << "3.5";
  }
  void leavingHoldsTheTextWithinTheBounds() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    TSpinWindow w;
    // Clears the initial 7 by keys, so the row's text is typed into an empty field.
    w.spin->selectAll();
    QTest::keyClick(w.spin, Qt::Key_Backspace);
    QTest::keyClicks(w.spin, typed);
    // Confirms the typed text is still there before the focus moves, so a later change can only
    // come from leaving.
    QCOMPARE(w.Text(), typed);
    QTest::mouseClick(w.other, Qt::LeftButton);
    // Without this, the rows whose text stays the same would pass even if the field had never been
    // left.
    QVERIFY(w.other->hasFocus());
    QCOMPARE(w.Text(), after);
  }

  void arrowKeysStepWithinTheBounds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("up") << "7" << int(Qt::Key_Up) << "8";
    QTest::newRow("down") << "7" << int(Qt::Key_Down) << "6";
    QTest::newRow("up at the maximum") << "10" << int(Qt::Key_Up) << "10";
    QTest::newRow("down at the minimum") << "2" << int(Qt::Key_Down) << "2";
    // Text that spells no integer counts as the minimum, so one step up gives 2 + 1 = 3.
    QTest::newRow("up from an empty text starts at 2") << "" << int(Qt::Key_Up) << "3";
    QTest::newRow("up from letters starts at 2") << "abc" << int(Qt::Key_Up) << "3";
    // The step is taken first and then held: 15 - 1 = 14 is still above the maximum, so 10.
    // Likewise -3 + 1 = -2 becomes 2 in the next row.
    QTest::newRow("down from above the maximum") << "15" << int(Qt::Key_Down) << "10";
    QTest::newRow("up from below the minimum") << "-3" << int(Qt::Key_Up) << "2";
    // Adding 1 to INT_MAX must not wrap to a negative number, which would end at 2 instead of 10.
    QTest::newRow("up from the largest integer") << "2147483647" << int(Qt::Key_Up) << "10";
  }
  void arrowKeysStepWithinTheBounds() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, after);
    TSpinWindow w;
    w.SetText(text);
    QTest::keyClick(w.spin, static_cast<Qt::Key>(key));
    QCOMPARE(w.Text(), after);
    // A step stopped by a bound is silent; it does not count as a refused key.
    QCOMPARE(w.spin->beeps, 0);
  }

  void arrowButtonsStepWithinTheBounds() {
    TSpinWindow w;
    w.SetText(QStringLiteral("9"));
    const QPoint up = w.spin->ButtonCentre(QStyle::SC_SpinBoxUp);
    const QPoint down = w.spin->ButtonCentre(QStyle::SC_SpinBoxDown);
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, up);
    QCOMPARE(w.Text(), QStringLiteral("10"));
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, up);
    QCOMPARE(w.Text(), QStringLiteral("10"));
    w.SetText(QStringLiteral("3"));
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, down);
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, down);
    QCOMPARE(w.Text(), QStringLiteral("2"));
    // An empty field steps from the minimum 2 by mouse as it does by key.
    w.SetText(QString());
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, up);
    QCOMPARE(w.Text(), QStringLiteral("3"));
  }

  void holdingAnArrowRepeatsAfter400ThenEvery100Milliseconds() {
    TSpinWindow w;
    w.spin->setMaxValue(100);  // room for every step of the hold
    w.SetText(QStringLiteral("2"));
    const QPoint up = w.spin->ButtonCentre(QStyle::SC_SpinBoxUp);
    // When each step showed, from the press. A busy machine may show a step
    // late, never early; the timers may be coarse, up to 5% early.
    QElapsedTimer clock;
    std::vector<qint64> steps;
    auto* edit = w.spin->findChild<QLineEdit*>();
    QVERIFY(edit);
    connect(edit, &QLineEdit::textChanged, this, [&] { steps.push_back(clock.elapsed()); });
    // Started before the press, because the slot above reads the clock during the first step.
    clock.start();
    QTest::mousePress(w.spin, Qt::LeftButton, {}, up);
    // The press itself steps at once, so steps[0] belongs to it and steps[1] is the first repeat.
    QCOMPARE(w.Text(), QStringLiteral("3"));
    // Eight steps are the press and seven repeats, nominally 400 + 6 * 100 = 1000 ms; the long
    // limit only allows for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 8, 10000);
    QTest::mouseRelease(w.spin, Qt::LeftButton, {}, up);
    const int held = w.spin->Value();
    QCOMPARE(held, 2 + static_cast<int>(steps.size()));  // one step a change
    // The first repeat waits 400 ms (with a generous margin for lateness).
    QVERIFY2(steps[1] - steps[0] >= 380 && steps[1] - steps[0] < 1000, qPrintable(QString::number(steps[1])));
    // Then one every 100 ms from the first repeat: never ahead of that beat,
    // and at least one gap as short as a beat.
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (std::size_t i = 2; i < steps.size(); ++i) {
      const qint64 sinceFirst = steps[i] - steps[1];
      // For i = 2 the limit is 95 * 1 - 2 = 93 ms, and for i = 7 it is 568 ms against a nominal
      // 600.
      QVERIFY2(sinceFirst >= static_cast<qint64>(95 * (i - 1)) - 2,
               qPrintable(QStringLiteral("step %1 at %2 ms after the first repeat").arg(i).arg(sinceFirst)));
      shortest = std::min(shortest, steps[i] - steps[i - 1]);
    }
    // The check in the loop only catches steps that come early; this one catches a repeat that is
    // too slow throughout.
    QVERIFY2(shortest < 150, qPrintable(QString::number(shortest)));
    // Longer than two beats, so a repeat still running would change the value.
    QTest::qWait(250);
    QCOMPARE(w.spin->Value(), held);  // the repeat ends with the release
  }

  void typingTakesDigitsSignsSeparatorAndControlKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");
    QTest::newRow("digits") << "12"
                            << "12" << 0;
    // The keys are judged one character at a time, not by whether the whole text makes a number.
    QTest::newRow("signs and decimal separator") << "+-."
                                                 << "+-." << 0;
    QTest::newRow("a letter is refused") << "1a2"
                                         << "12" << 1;
    QTest::newRow("a space is refused") << " "
                                        << "" << 1;
    QTest::newRow("punctuation is refused") << ",;!"
                                            << "" << 3;
  }
  void typingTakesDigitsSignsSeparatorAndControlKeys() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, beeps);
    TSpinWindow w;
    w.SetText(QString());
    // Sends a key event per character, so "1a2" beeps once for the letter and still takes the 2
    // after it.
    QTest::keyClicks(w.spin, typed);
    QCOMPARE(w.Text(), after);
    QCOMPARE(w.spin->beeps, beeps);
  }

  void enterHoldsTheValueAndSignalsAndOtherControlKeysWork() {
    TSpinWindow w;
    int entered = 0;
    QString textWhenEntered;
    // Copies the text while the signal is being sent, which shows whether the bounds were applied
    // before it.
    QObject::connect(w.spin, &TSpinEdit::EnterPressed, [&] {
      ++entered;
      textWhenEntered = w.Text();
    });
    w.SetText(QStringLiteral("15"));
    QTest::keyClick(w.spin, Qt::Key_Return);
    QCOMPARE(entered, 1);
    QCOMPARE(textWhenEntered, QStringLiteral("10"));  // held within the bounds first
    w.SetText(QStringLiteral("-"));
    // Key_Enter is the keypad's key and Key_Return the main one; both must signal.
    QTest::keyClick(w.spin, Qt::Key_Enter);
    QCOMPARE(entered, 2);
    QCOMPARE(w.Text(), QStringLiteral("-"));  // spells no integer: stays
    QCOMPARE(w.spin->beeps, 0);
    w.SetText(QStringLiteral("15"));
    // Removing the 5 from "15" leaves "1", below the minimum, and it stays because editing alone
    // applies no bounds.
    QTest::keyClick(w.spin, Qt::Key_End);
    QTest::keyClick(w.spin, Qt::Key_Backspace);
    QCOMPARE(w.Text(), QStringLiteral("1"));
    QTest::keyClick(w.spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.spin, Qt::Key_Delete);
    QCOMPARE(w.Text(), QString());
    QCOMPARE(w.spin->beeps, 0);
  }

  // The key filter does not apply to pasted text: letters and a space go in without a beep, and
  // Value() falls back to the minimum.
  void pastingPutsAnyTextIn() {
    TSpinWindow w;
    QGuiApplication::clipboard()->setText(QStringLiteral("seven words"));
    w.spin->selectAll();
    QTest::keyClick(w.spin, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text(), QStringLiteral("seven words"));
    QCOMPARE(w.spin->beeps, 0);
    QCOMPARE(w.spin->Value(), 2);
  }
};

TARNWISE_WIDGET_TEST_MAIN(TSpinEditTest)
#include "spinedit_test.moc"
