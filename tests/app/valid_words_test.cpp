// ListBox2 as the valid words change: drawn stale, and said to be, while
// they come from an earlier list than the one on show; "Best first" in its
// context menu, which orders them as the ranking does.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "ListBox.h"
#include "SpinEdit.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

// The darkest grey of the list's painted rows.
int DarkestGrey(TListBox& list) {
  list.doItemsLayout();
  QApplication::processEvents();
  const QImage image = list.viewport()->grab().toImage();
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

// WNSEARCHDIR set to a folder of the test's own, holding the small lexicon,
// for the object's lifetime.
struct TLexiconFolder {
  TempDir dir;
  std::string saved;
  bool hadSaved = false;
  TLexiconFolder() {
    if (const char* s = std::getenv("WNSEARCHDIR")) saved = s, hadSaved = true;
    setenv("WNSEARCHDIR", dir.Path("").c_str(), 1);
    WriteLexicon(dir.Path(""), SmallLexicon());
  }
  ~TLexiconFolder() {
    if (hadSaved) setenv("WNSEARCHDIR", saved.c_str(), 1);
    else unsetenv("WNSEARCHDIR");
  }
};

}  // namespace

class TValidWordsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }
  void cleanup() { QVERIFY2(NoAnswerLeft(), "a dialog that was expected did not show"); }

  void wordsFromAnEarlierListLookStale() {
    TWordFolder words("anemone\ndessert\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    TListBox& list = *form->ListBox2;
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"anemone"});
    QVERIFY(!list.IsStale());
    QCOMPARE(list.toolTip(), QStringLiteral("1 valid word"));
    const int fresh = DarkestGrey(list);

    // A new length, listed: the valid words stay, drawn in the disabled
    // text colour, and the list says why.
    TypeWordLength(*form, QStringLiteral("6"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"anemone"});
    const QString stale = QStringLiteral("1 valid word from the previous list: press Find valid words");
    QCOMPARE(list.toolTip(), stale);
    QCOMPARE(list.accessibleDescription(), stale);
    QCOMPARE(list.ToolTipAt(list.viewport()->rect().bottomRight() - QPoint(2, 2)), stale);
    QVERIFY(list.ItemToolTip(0).endsWith(QStringLiteral("<i>from the previous list: press Find valid words</i>")));
    const int dim = DarkestGrey(list);
    const int disabled = qGray(list.palette().color(QPalette::Disabled, QPalette::Text).rgb());
    QVERIFY2(dim > fresh + 40 && std::abs(dim - disabled) < 40,
             qPrintable(QStringLiteral("fresh %1, stale %2, disabled %3").arg(fresh).arg(dim).arg(disabled)));
    // The valid words still show their runs.
    ClickItem(list, 0);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("enomena"));

    // Find valid words gives the usual look back.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(list.Items().Count(), 0);
    QVERIFY(!list.IsStale());
    QCOMPARE(list.toolTip(), QStringLiteral("no valid words"));
    TypeWordLength(*form, QStringLiteral("7"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QVERIFY(!list.IsStale());  // nothing to be stale
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(DarkestGrey(list), fresh);

    // A new passage, listed, makes them stale too.
    form->Memo2->setPlainText(QStringLiteral("tressed"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QVERIFY(list.IsStale());
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"dessert"});
    QVERIFY(!list.IsStale());
  }

  void bestFirstOrdersAsTheRankingDoes() {
    TLexiconFolder lexicon;
    TWordFolder words("goose\nxyzab\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    TListBox& list = *form->ListBox2;
    // xyzab twice, goose (which the passage defines) between them.
    form->Memo2->setPlainText(QStringLiteral("bazyx, a web-footed aquatic bird: esoog, bazyx"));
    TypeWordLength(*form, QStringLiteral("5"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);

    QAction* best = form->BestFirstAction();
    QVERIFY(best->isCheckable());
    QVERIFY(!best->isChecked());
    // In the list's context menu, after Copy and Copy all.
    const QList<QAction*> actions = list.actions();
    QCOMPARE(actions.last(), best);
    QCOMPARE(best->text(), QStringLiteral("&Best first"));
    QVERIFY(actions[actions.size() - 2]->isSeparator());
    QCOMPARE(actions.front()->text(), QStringLiteral("Copy"));

    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    const std::vector<std::string> found{"xyzab", "goose", "xyzab"};
    QCOMPARE(ItemsOf(list), found);

    // On: the known word that fits first, then the rest, repeats after their
    // word in the order found; the bold and the runs follow the words.
    best->trigger();
    QVERIFY(best->isChecked());
    QCOMPARE(ItemsOf(list), (std::vector<std::string>{"goose", "xyzab", "xyzab"}));
    QVERIFY(list.Items().IsBold("goose"));
    ClickItem(list, 0);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("esoog"));
    ClickItem(list, 2);
    QCOMPARE(form->Memo2->textCursor().selectedText(), QStringLiteral("bazyx"));
    QCOMPARE(form->Memo2->textCursor().selectionStart(), 0);

    // Kept for the next search.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(list), (std::vector<std::string>{"goose", "xyzab", "xyzab"}));

    // Off: the order found again.
    best->trigger();
    QCOMPARE(ItemsOf(list), found);
    QVERIFY(list.Items().IsBold("goose"));

    // Not remembered by the next window.
    best->setChecked(true);
    auto next = MakeWindow();
    QVERIFY(!next->BestFirstAction()->isChecked());
  }

  void bestFirstWithoutALexiconKeepsTheOrderFound() {
    TempDir empty;
    const char* saved = std::getenv("WNSEARCHDIR");
    const std::string previous = saved ? saved : "";
    setenv("WNSEARCHDIR", empty.Path("").c_str(), 1);
    TWordFolder words("goose\nxyzab\n");
    TDic1Scope scope(words.Path());
    auto form = MakeWindow();
    form->Memo2->setPlainText(QStringLiteral("bazyx, a web-footed aquatic bird: esoog, bazyx"));
    TypeWordLength(*form, QStringLiteral("5"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    form->BestFirstAction()->setChecked(true);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"xyzab", "goose", "xyzab"}));
    if (saved) setenv("WNSEARCHDIR", previous.c_str(), 1);
    else unsetenv("WNSEARCHDIR");
  }
};

TARNWISE_WIDGET_TEST_MAIN(TValidWordsTest)
#include "valid_words_test.moc"
