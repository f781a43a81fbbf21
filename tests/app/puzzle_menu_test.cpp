// The puzzle memo's context menu: its own edit actions, and "Skip all
// punctuation", which "List possible words" follows and "Find valid words"
// and the highlight take from what was listed.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <algorithm>

#include "ListBox.h"
#include "SpinEdit.h"
#include "StaticText.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/TempDir.h"

namespace {

// "t? Neve" hides event, and only when the question mark goes.
const QString kAcrossAMark = QStringLiteral("Competition rising in cost? Never!");

// Asks for Memo2's context menu as a right click in its middle does, and
// gives the menu that opened.
QMenu* OpenPuzzleMenu(TForm1& form) {
  QWidget* viewport = form.Memo2->viewport();
  const QPoint pos = viewport->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
  QApplication::sendEvent(viewport, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu && !QTest::qWaitForWindowExposed(menu)) qWarning("the menu did not show");
  return menu;
}

// Clicks the action in the open menu, as a user would.
void ClickInMenu(QMenu& menu, QAction* action) {
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
}

bool Has(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

class TPuzzleMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  void cleanup() { QVERIFY2(NoAnswerLeft(), "a dialog that was expected did not show"); }

  void menuHoldsTheEditActionsAndTheOption() {
    auto form = MakeWindow();
    QAction* skip = form->SkipPunctuationAction();
    QVERIFY(skip->isCheckable());
    QVERIFY(!skip->isChecked());

    QMenu* menu = OpenPuzzleMenu(*form);
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() > 3);
    QCOMPARE(actions[actions.size() - 2], skip);
    QCOMPARE(skip->text(), QStringLiteral("&Skip all punctuation"));
    QVERIFY(actions[actions.size() - 3]->isSeparator());
    QVERIFY(actions.last()->menu());
    QCOMPARE(actions.last()->text(), QStringLiteral("Read the letters"));
    // The memo's own actions stay, before it.
    QStringList texts;
    for (QAction* action : actions) texts << action->text().remove(u'&').section(u'\t', 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("Paste")) && texts.contains(QStringLiteral("Select All")),
             qPrintable(texts.join(u", ")));
    // Its access key is its own in the menu.
    QStringList keys;
    for (QAction* action : actions)
      if (const qsizetype amp = action->text().indexOf(u'&'); amp >= 0 && action != skip)
        keys << action->text().mid(amp + 1, 1).toLower();
    QVERIFY2(!keys.contains(QStringLiteral("s")), qPrintable(keys.join(u", ")));

    // Nothing shows it while it is off.
    QLabel* cue = form->PunctuationCue();
    QVERIFY(!cue->isVisible());
    QVERIFY(form->Memo2->accessibleDescription().isEmpty());

    // The access key checks it; the caption under the memo and the memo's
    // description show it is on.
    QTest::keyClick(menu, Qt::Key_S);
    QVERIFY(skip->isChecked());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(cue->isVisible());
    QCOMPARE(cue->text(), QStringLiteral("\u2713 Skip all punctuation"));
    QCOMPARE(form->Memo2->accessibleDescription(), QStringLiteral("Skip all punctuation is on"));
    const QRect memo = form->Memo2->geometry();
    const QRect caption = cue->geometry();
    QVERIFY(caption.top() >= memo.bottom() && caption.bottom() < form->StaticText1->geometry().top());
    QVERIFY(caption.left() == memo.left());
    for (QWidget* other : {static_cast<QWidget*>(form->ListBox1), static_cast<QWidget*>(form->ListBox2)})
      QVERIFY(!caption.intersects(other->geometry()));

    // The next menu shows it checked; a click there turns it off, and the
    // cue goes.
    menu = OpenPuzzleMenu(*form);
    QVERIFY(menu);
    QCOMPARE(menu->actions()[menu->actions().size() - 2], skip);
    QVERIFY(skip->isChecked());
    ClickInMenu(*menu, skip);
    QVERIFY(!skip->isChecked());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(!cue->isVisible());
    QVERIFY(form->Memo2->accessibleDescription().isEmpty());
  }

  void notRememberedByTheNextWindow() {
    {
      auto form = MakeWindow();
      form->SkipPunctuationAction()->setChecked(true);
      form->ReadLettersActions()[2]->setChecked(true);
    }
    auto form = MakeWindow();
    QVERIFY(!form->SkipPunctuationAction()->isChecked());
    QVERIFY(form->ReadLettersActions().front()->isChecked());
  }

  void listFollowsTheOptionAndFindWorksOnWhatWasListed() {
    TWordFolder words("event\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    form->Memo2->setPlainText(kAcrossAMark);
    TypeWordLength(*form, QStringLiteral("5"));

    // Off: the question mark stays, and event is not there.
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox1->Items().Count(), 26);  // 30 bytes kept
    QVERIFY(!Has(ItemsOf(*form->ListBox1), "eveNt"));
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox2->Items().Count(), 0);

    // Checked in the menu: only the letters stay.
    QMenu* menu = OpenPuzzleMenu(*form);
    QVERIFY(menu);
    ClickInMenu(*menu, form->SkipPunctuationAction());
    QVERIFY(form->SkipPunctuationAction()->isChecked());
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    const auto listed = ItemsOf(*form->ListBox1);
    QCOMPARE(listed.size(), std::size_t{24});  // 28 letters
    QCOMPARE(listed.front(), std::string("reveN"));
    QVERIFY(Has(listed, "eveNt"));

    // Turned off again without listing: Find works on what was listed, and
    // the highlight covers the marks between the letters.
    form->SkipPunctuationAction()->setChecked(false);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), std::vector<std::string>{"event"});
    ClickItem(*form->ListBox2, 0);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("t? Neve"));
    ClickItem(*form->ListBox1, 0);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("Never"));

    // Listing again follows the option as it now stands.
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(form->ListBox1->Items().Count(), 26);
  }

  void readTheLettersOffersEachReadingOneAtATime() {
    auto form = MakeWindow();
    QMenu* menu = OpenPuzzleMenu(*form);
    QVERIFY(menu);
    QMenu* read = menu->actions().last()->menu();
    QVERIFY(read);
    QStringList texts;
    for (QAction* action : read->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({u"Hidden backwards"_qs, u"Hidden forwards"_qs, u"Alternate letters"_qs,
                                 u"First letters"_qs, u"Last letters"_qs, u"Any of these"_qs}));
    const std::vector<QAction*>& choices = form->ReadLettersActions();
    QVERIFY(choices[0]->isChecked());
    choices[3]->trigger();
    QVERIFY(choices[3]->isChecked());
    QVERIFY(!choices[0]->isChecked());
    menu->close();
  }

  // "Wicked loin veer": the first, third, fifth and seventh letters of
  // "loin veer" are live, and backwards evil. Each is listed, found, and
  // highlighted as exactly its four letters.
  void theHighlightOfAlternateLettersMarksExactlyThoseLetters() {
    TWordFolder words("evil\nlive\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    form->Memo2->setPlainText(u"Wicked loin\nveer, regularly"_qs);
    TypeWordLength(*form, QStringLiteral("4"));
    form->ReadLettersActions()[2]->trigger();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    // 23 letters: 9 and 8 stretches of four on the two lines of every
    // second letter, each both ways.
    QCOMPARE(form->ListBox1->Items().Count(), 34);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"live", "evil"}));

    const auto marked = [&] {
      QList<int> places;
      for (const QTextEdit::ExtraSelection& mark : form->Memo2->extraSelections()) {
        if (mark.cursor.selectionEnd() - mark.cursor.selectionStart() != 1) return QList<int>{-1};
        places << mark.cursor.selectionStart();
      }
      std::sort(places.begin(), places.end());
      return places;
    };
    // l, i of "loin" (7, 9) and v, e of "veer" on the next line (12, 14).
    const QList<int> letters{7, 9, 12, 14};
    for (int row : {0, 1}) {
      ClickItem(*form->ListBox2, row);
      QCOMPARE(marked(), letters);
      QVERIFY(!form->Memo2->textCursor().hasSelection());
    }
    // The marks of the word shown last, evil, stand in its own order.
    QString text;
    for (const QTextEdit::ExtraSelection& mark : form->Memo2->extraSelections()) text += mark.cursor.selectedText();
    QCOMPARE(text, QStringLiteral("evil"));

    // Finding again, which fills the list anew, takes the marks away; so
    // does an edit.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QVERIFY(form->Memo2->extraSelections().isEmpty());
    ClickItem(*form->ListBox2, 0);
    QCOMPARE(marked(), letters);
    form->Memo2->appendPlainText(u"x"_qs);
    QVERIFY(form->Memo2->extraSelections().isEmpty());
  }

  // Any of these: a hidden word is still shown as its span, a word of
  // initials as its letters.
  void anyOfTheseShowsEachWordAsItWasRead() {
    TWordFolder words("cat\nnap\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    form->Memo2->setPlainText(u"Need a pick, ta c"_qs);
    TypeWordLength(*form, QStringLiteral("3"));
    form->ReadLettersActions()[5]->trigger();
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"cat", "nap"}));
    ClickItem(*form->ListBox2, 0);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("ta c"));
    QVERIFY(form->Memo2->extraSelections().isEmpty());
    ClickItem(*form->ListBox2, 1);
    QCOMPARE(form->Memo2->extraSelections().size(), 3);
    QVERIFY(!form->Memo2->textCursor().hasSelection());
  }
};

TARNWISE_WIDGET_TEST_MAIN(TPuzzleMenuTest)
#include "puzzle_menu_test.moc"
