// The meanings of ListBox2's words: tooltips and the best words in bold,
// with a small lexicon written by the test, and nothing of it without one.
#include "Meanings.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <filesystem>

#include "ListBox.h"
#include "SpinEdit.h"
#include "UDict/UDict.h"
#include "WidgetTestSupport.h"
#include "support/DictdFixture.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

// The passage hides goose (which its words define) and xyzab (which the
// lexicon does not know), both five letters.
const QString kPassage = QStringLiteral("a web-footed aquatic bird: esoog, bazyx");

// An environment variable set for the object's lifetime.
struct TEnvironment {
  const char* name;
  std::string saved;
  bool hadSaved = false;
  TEnvironment(const char* n, const std::string& value) : name(n) {
    if (const char* s = std::getenv(name)) saved = s, hadSaved = true;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvironment() {
    if (hadSaved) setenv(name, saved.c_str(), 1);
    else unsetenv(name);
  }
};

// WNSEARCHDIR set to a folder of the test's own, and the folder of the
// other sources (dictd/, aiksaurus/) to another, empty unless written.
struct TLexiconFolder {
  TempDir dir, share;
  TEnvironment wordnet{"WNSEARCHDIR", dir.Path("")};
  TEnvironment sources{"TARNWISE_DATA_DIR", share.Path("")};
  void Write() { WriteLexicon(dir.Path(""), SmallLexicon()); }
  // A GCIDE that knows xyzab alone.
  void WriteGcide() {
    std::filesystem::create_directories(share.Path("dictd"));
    const TDictdFixture gcide =
        MakeDictd({{"xyzab", "Xyzab \\Xyz\"ab\\, n. (Zool.)\n   A made-up beast.\n   [PJC]\n"}});
    WriteFile(share.Path("dictd/gcide.index"), gcide.Index);
    WriteFile(share.Path("dictd/gcide.dict.dz"), MakeDictzip(gcide.Text, 4096));
  }
};

void FindFiveLetterWords(TForm1& form) {
  form.Memo2->setPlainText(kPassage);
  form.WordLength->setValue(5);
  QTest::mouseClick(form.ListBtn, Qt::LeftButton);
  QTest::mouseClick(form.ValidWordBtn, Qt::LeftButton);
}

QString ToolTipOf(TListBox& list, int row) {
  return list.Items().data(list.Items().index(row), Qt::ToolTipRole).toString();
}

// Why goose fits the passage, as its tooltip says below its meanings: the
// three best of its four reasons (all of one score, so in the passage's
// order).
const QString kGooseWhy = QStringLiteral(
    "<br><br>Fits the passage:<br>\u201Cweb\u201D is in its definition<br>\u201Cfooted\u201D is in its "
    "definition<br>\u201Caquatic\u201D is in its definition<br>and 1 more");

// The tooltip label that Qt shows for a help event, when one is shown.
QWidget* ShownToolTip() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible()) return w;
  return nullptr;
}

// Rests the pointer on a row of the list, as Qt's tooltip timer would ask.
void RestOn(TListBox& list, int row) {
  const QPoint pos = list.visualRect(list.Items().index(row)).center();
  QHelpEvent help(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
  QApplication::sendEvent(list.viewport(), &help);
}

bool BoldAt(TListBox& list, int row) {
  const QVariant font = list.Items().data(list.Items().index(row), Qt::FontRole);
  return font.isValid() && font.value<QFont>().bold();
}

}  // namespace

class TMeaningsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QuietOffscreenRemarks(); }

  void meaningsAndTheBestWordInBold() {
    TLexiconFolder lexicon;
    TempDir words;
    WriteFile(words.Path("Full.Dic"), "goose\nxyzab\ntent\n");
    TDic1Scope scope(words.Path(""));
    // The lexicon is opened on first need: it is put in place after start-up.
    auto form = MakeWindow();
    lexicon.Write();
    FindFiveLetterWords(*form);
    TListBox& list = *form->ListBox2;
    QCOMPARE(ItemsOf(list), (std::vector<std::string>{"xyzab", "goose"}));  // the candidates' order

    QCOMPARE(ToolTipOf(list, 1), QStringLiteral("<i>n.</i> a web-footed aquatic bird") + kGooseWhy);
    QVERIFY(ToolTipOf(list, 0).isEmpty());
    QVERIFY(BoldAt(list, 1));
    QVERIFY(!BoldAt(list, 0));

    // Selecting with the keyboard shows the meanings below the word; they
    // stay while neither the pointer nor the selection moves.
    list.setFocus();
    list.setCurrentIndex(list.Items().index(0));
    QTest::keyClick(&list, Qt::Key_Down);
    QLabel* tip = form->MeaningsTip();
    QTRY_VERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("<b>goose</b><br><i>n.</i> a web-footed aquatic bird") + kGooseWhy);
    QVERIFY(tip->geometry().top() >=
            list.viewport()->mapToGlobal(list.visualRect(list.currentIndex()).bottomLeft()).y());
    QTest::qWait(1500);
    QVERIFY(tip->isVisible());
    // The selection moves to a word without meanings: they go.
    QTest::keyClick(&list, Qt::Key_Up);
    QTRY_VERIFY(!tip->isVisible());
    // Back, and the pointer moves: they go.
    QTest::mouseMove(list.viewport(), QPoint(4, 4));
    QTest::keyClick(&list, Qt::Key_Down);
    QTRY_VERIFY(tip->isVisible());
    QTest::mouseMove(list.viewport(), QPoint(4, 30));
    QTRY_VERIFY(!tip->isVisible());
    // A click selects and shows them too, and the release keeps them.
    ClickItem(list, 0);
    ClickItem(list, 1);
    QTRY_VERIFY(tip->isVisible());
    QTest::qWait(600);
    QVERIFY(tip->isVisible());
    QTest::keyClick(&list, Qt::Key_Escape);
    QVERIFY(!tip->isVisible());
    // Resting the mouse shows the same; a word without meanings shows itself.
    QCOMPARE(list.ToolTipAt(list.visualRect(list.Items().index(1)).center()),
             QStringLiteral("<b>goose</b><br><i>n.</i> a web-footed aquatic bird") + kGooseWhy);
    QCOMPARE(list.ToolTipAt(list.visualRect(list.Items().index(0)).center()), QStringLiteral("xyzab"));

    // Two senses, the first few shown; nothing in bold when nothing fits.
    form->Memo2->setPlainText(QStringLiteral("enomena"));
    form->WordLength->setValue(7);
    WriteFile(words.Path("Full.Dic"), "anemone\n");
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    Dic1->Loaded = false;
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"anemone"});
    QCOMPARE(ToolTipOf(list, 0), QStringLiteral("<i>n.</i> any woodland plant grown for its beautiful flowers<br>"
                                                "<i>n.</i> marine polyps that resemble flowers but have oral rings "
                                                "of tentacles"));
    QVERIFY(!BoldAt(list, 0));
  }

  void aWordWordNetLacksHasTheDictionarysMeaning() {
    TLexiconFolder lexicon;
    lexicon.Write();
    lexicon.WriteGcide();
    TempDir words;
    WriteFile(words.Path("Full.Dic"), "goose\nxyzab\n");
    TDic1Scope scope(words.Path(""));
    auto form = MakeWindow();
    FindFiveLetterWords(*form);
    TListBox& list = *form->ListBox2;
    QCOMPARE(ToolTipOf(list, 0), QStringLiteral("<i>gcide</i> A made-up beast."));
    QCOMPARE(ToolTipOf(list, 1), QStringLiteral("<i>n.</i> a web-footed aquatic bird") + kGooseWhy);

    // A damaged database says nothing; WordNet's meanings stay.
    WriteFile(lexicon.share.Path("dictd/gcide.dict.dz"), "damaged");
    auto second = MakeWindow();
    FindFiveLetterWords(*second);
    QVERIFY(ToolTipOf(*second->ListBox2, 0).isEmpty());
    QCOMPARE(ToolTipOf(*second->ListBox2, 1), QStringLiteral("<i>n.</i> a web-footed aquatic bird") + kGooseWhy);
    QVERIFY(TakeSeenDialogs().empty());
  }

  void withoutALexiconNothingChanges() {
    TLexiconFolder lexicon;  // empty
    TempDir words;
    WriteFile(words.Path("Full.Dic"), "goose\nxyzab\n");
    TDic1Scope scope(words.Path(""));
    auto form = MakeWindow();
    FindFiveLetterWords(*form);
    QCOMPARE(ItemsOf(*form->ListBox2), (std::vector<std::string>{"xyzab", "goose"}));
    QVERIFY(ToolTipOf(*form->ListBox2, 1).isEmpty());
    QCOMPARE(form->ListBox2->ItemToolTip(1), QStringLiteral("goose"));
    QVERIFY(!BoldAt(*form->ListBox2, 1));
    QVERIFY(TakeSeenDialogs().empty());

    // A damaged lexicon is as good as none, and the list's tooltip says why,
    // once, without a dialog.
    lexicon.Write();
    WriteFile(lexicon.dir.Path("index.noun"), "  1 licence\ngoose n\n");
    auto second = MakeWindow();
    FindFiveLetterWords(*second);
    TListBox& list = *second->ListBox2;
    QVERIFY(ToolTipOf(list, 1).isEmpty());
    QVERIFY(!BoldAt(list, 1));
    QVERIFY(TakeSeenDialogs().empty());
    const QString why = QStringLiteral("No meanings: Lexicon file %1 is damaged at line 2")
                            .arg(QString::fromStdString(lexicon.dir.Path("index.noun")));
    QCOMPARE(list.toolTip(), QStringLiteral("2 valid words\n") + why);
    QCOMPARE(list.accessibleDescription(), list.toolTip());
    QCOMPARE(list.ItemToolTip(1), QStringLiteral("<b>goose</b><br>") + why.toHtmlEscaped());
    QCOMPARE(list.toolTip().count(QStringLiteral("No meanings")), 1);
  }

  void aLongPassageIsRankedWhileTheWindowAnswers() {
    TLexiconFolder lexicon;
    lexicon.Write();
    TempDir words;
    WriteFile(words.Path("Full.Dic"), "goose\nxyzab\n");
    TDic1Scope scope(words.Path(""));
    auto form = MakeWindow();
    // Over a mebibyte: the clue, then filler of words the lexicon does not
    // know.
    QString passage = kPassage;
    while (static_cast<std::size_t>(passage.size()) <= TMeanings::kBackgroundPassage)
      passage += QStringLiteral(" qqq zzz");
    form->Memo2->setPlainText(passage);
    form->WordLength->setValue(5);
    form->BestFirstAction()->setChecked(true);
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    TListBox& list = *form->ListBox2;
    // The words are there at once, in the order found; their ranking follows.
    QCOMPARE(ItemsOf(list), (std::vector<std::string>{"xyzab", "goose"}));
    QVERIFY(form->RankingPending());
    QTRY_VERIFY(!form->RankingPending());
    QCOMPARE(ItemsOf(list), (std::vector<std::string>{"goose", "xyzab"}));
    QVERIFY(BoldAt(list, 0));
    QCOMPARE(ToolTipOf(list, 0), QStringLiteral("<i>n.</i> a web-footed aquatic bird") + kGooseWhy);

    // A ranking overtaken by a new search is not taken in.
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QVERIFY(form->RankingPending());
    form->Memo2->setPlainText(QStringLiteral("xyzab: bazyx"));
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    QVERIFY(!form->RankingPending());
    QTest::qWait(1000);
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"xyzab"});
    QVERIFY(!BoldAt(list, 0));
  }

  void aTooltipIsNoTallerThanAThirdOfTheScreen() {
    // otter: four long senses, and a passage that holds many words of them.
    TFixtureLexicon fixture = SmallLexicon();
    const std::string gloss =
        "a long sleek aquatic carnivorous mammal of rivers lakes and coasts with webbed feet dense brown fur a "
        "flattened head small ears and a thick tapering tail that swims and dives well and feeds on fish frogs "
        "crayfish and other small creatures of the water's edge";
    const int first = static_cast<int>(fixture.Synsets.size());
    for (int i = 0; i < 4; ++i) fixture.Synsets.push_back({'n', {"otter"}, {}, gloss});
    fixture.Lemmas.push_back({"otter", 'n', 3, {first, first + 1, first + 2, first + 3}});
    TLexiconFolder lexicon;
    WriteLexicon(lexicon.dir.Path(""), fixture);
    TempDir words;
    WriteFile(words.Path("Full.Dic"), "otter\n");
    TDic1Scope scope(words.Path(""));
    auto form = MakeWindow();
    form->Memo2->setPlainText(QStringLiteral(
        "sleek carnivorous mammal, rivers, coasts, webbed feet, dense fur, flattened head, tapering tail, swims "
        "dives fish frogs crayfish: retto"));
    form->WordLength->setValue(5);
    QTest::mouseClick(form->ListBtn, Qt::LeftButton);
    QTest::mouseClick(form->ValidWordBtn, Qt::LeftButton);
    TListBox& list = *form->ListBox2;
    QCOMPARE(ItemsOf(list), std::vector<std::string>{"otter"});
    const int third = QGuiApplication::primaryScreen()->availableGeometry().height() / 3;
    QCOMPARE(form->TallestToolTip(), third);

    // Selected: the meanings shown fit, with at most three reasons.
    ClickItem(list, 0);
    QLabel* tip = form->MeaningsTip();
    QTRY_VERIFY(tip->isVisible());
    QVERIFY2(tip->height() <= third, qPrintable(QString::number(tip->height())));
    QVERIFY(tip->text().contains(QStringLiteral("Fits the passage:")));
    QVERIFY(tip->text().count(QStringLiteral("is in its definition")) <= 3);
    QVERIFY(tip->text().contains(QStringLiteral("<i>n.</i> a long sleek")));
    // Rested on: Qt's own tooltip fits too.
    QTest::keyClick(&list, Qt::Key_Escape);
    RestOn(list, 0);
    QWidget* shown = nullptr;
    QTRY_VERIFY((shown = ShownToolTip()) != nullptr);
    QVERIFY2(shown->height() <= third, qPrintable(QString::number(shown->height())));
    QToolTip::hideText();
  }
};

TARNWISE_WIDGET_TEST_MAIN(TMeaningsTest)
#include "meanings_test.moc"
