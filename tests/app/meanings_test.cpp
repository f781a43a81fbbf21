// The meanings of ListBox2's words: tooltips and the best words in bold,
// with a small lexicon written by the test, and nothing of it without one.
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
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
    const TDictdFixture gcide = MakeDictd({{"xyzab", "Xyzab \\Xyz\"ab\\, n. (Zool.)\n   A made-up beast.\n   [PJC]\n"}});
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

// Why goose fits the passage, as its tooltip says below its meanings.
const QString kGooseWhy = QStringLiteral(
    "<br><br>Fits the passage:<br>\u201Cweb\u201D is in its definition<br>\u201Cfooted\u201D is in its "
    "definition<br>\u201Caquatic\u201D is in its definition<br>\u201Cbird\u201D is in its definition");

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

    // Selecting with the keyboard shows the tooltip.
    list.setFocus();
    list.setCurrentIndex(list.Items().index(0));
    QTest::keyClick(&list, Qt::Key_Down);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("<b>goose</b><br><i>n.</i> a web-footed aquatic bird") + kGooseWhy);
    QToolTip::hideText();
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

    // A damaged lexicon is as good as none, and says nothing either.
    lexicon.Write();
    WriteFile(lexicon.dir.Path("index.noun"), "  1 licence\ngoose n\n");
    auto second = MakeWindow();
    FindFiveLetterWords(*second);
    QVERIFY(ToolTipOf(*second->ListBox2, 1).isEmpty());
    QVERIFY(!BoldAt(*second->ListBox2, 1));
    QVERIFY(TakeSeenDialogs().empty());
  }
};

TARNWISE_WIDGET_TEST_MAIN(TMeaningsTest)
#include "meanings_test.moc"
