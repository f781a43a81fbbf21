// Times the window as a user meets it, with the window shown: the paste of a
// passage into the puzzle memo (Ctrl+V over the whole default puzzle), a
// click on "List possible words", one on "Find valid words" (which loads the
// dictionary first), a click on a row of each list, and "Best first" turned
// on. Each figure runs from the input to the end of the last event that the
// input caused, the window's repainting and a tooltip's included: events are
// processed until none has come for a while. "ranked" runs from the same
// click on "Find valid words" until the words' ranking, which a long
// passage gets on a thread of its own, is shown too.
//
//   window_bench PASSAGE DICTIONARY
//
// Runs offscreen unless QT_QPA_PLATFORM names a platform (xcb under Xvfb).
// Prints one line of names and figures: the seconds of each step, "total"
// (the two buttons, until the lists are shown), the lists' counts, whether
// the ranking's rarity table stands beside the benchmark as it does beside
// the window ("rarity 1"; without it the find click makes the table from the
// whole lexicon), the longest that the window did not answer during each
// step ("list_block" and so on: one handler, or one round of events), and,
// when tarnwise-cli stands beside the benchmark, the seconds of the same
// work there: "cli_list" (list, to /dev/null) and "cli_rank" (find --rank).

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Application.h"
#include "ListBox.h"
#include "MainForm.h"
#include "SpinEdit.h"
#include "UDict/UDict.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Counts the events that reach any object.
class TEventCounter : public QObject {
 public:
  long Count = 0;
  bool eventFilter(QObject*, QEvent*) override {
    ++Count;
    return false;
  }
};

// The longest that the window did not answer, in seconds, since it was last
// set to 0: one input's handling or one round of events.
double longestBlock = 0;

// Processes events until none has come for quiet, and gives the time at which
// the last of them was done.
Clock::time_point Settle(TEventCounter& counter, std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
  Clock::time_point last = Clock::now();
  for (;;) {
    counter.Count = 0;
    const Clock::time_point before = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    const Clock::time_point now = Clock::now();
    longestBlock = std::max(longestBlock, Seconds(now - before));
    if (counter.Count > 0) {
      last = now;
    } else if (now - last >= quiet) {
      return last;
    } else {
      QThread::msleep(2);
    }
  }
}

// The seconds from act to the end of what it caused, and the longest that
// the window did not answer meanwhile.
struct TStep {
  double seconds = 0;
  double block = 0;
};

template <class F>
TStep Timed(TEventCounter& counter, F act) {
  Settle(counter);
  const Clock::time_point start = Clock::now();
  act();
  longestBlock = Seconds(Clock::now() - start);
  const double seconds = Seconds(Settle(counter) - start);
  return {seconds, longestBlock};
}

// The wall time of a run of tarnwise-cli, its output thrown away; -1 when it
// fails.
double TimedCli(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  const Clock::time_point start = Clock::now();
  process.start(program, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return -1;
  return Seconds(Clock::now() - start);
}

void ClickRow(TListBox& list, int row) {
  const QModelIndex index = list.Items().index(row);
  list.scrollTo(index);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench PASSAGE DICTIONARY\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnwise-window-bench";
  std::filesystem::create_directories(dir);
  const std::string dictionary = std::filesystem::absolute(argv[2]).string();
  std::ofstream(dir / "Dic.ini") << "[Files]\r\nLarge Dictionary=" << dictionary << "\r\n";

  TApplication application(argc, argv);
  // A blinking cursor would be an event every half second.
  QApplication::setCursorFlashTime(0);
  Dic1 = new TDic(false, dir.string());  // reads the Dic.ini above
  TForm1 form;
  Form1 = &form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    std::fprintf(stderr, "window_bench: the window was not shown\n");
    return 1;
  }
  TEventCounter counter;
  application.installEventFilter(&counter);
  // The window places itself once the window manager has framed it.
  QTest::qWait(1700);

  const std::u16string text = AnsiToUnicode(bytes);
  QGuiApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  form.Memo2->setFocus();
  form.Memo2->selectAll();
  const TStep paste = Timed(counter, [&] { QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier); });
  const TStep list = Timed(counter, [&] { QTest::mouseClick(form.ListBtn, Qt::LeftButton); });
  // A long passage's words are ranked on a thread of their own: the bold
  // and the order by "Best first" come when that is done ("ranked").
  Clock::time_point findStart;
  const TStep find = Timed(counter, [&] {
    findStart = Clock::now();
    QTest::mouseClick(form.ValidWordBtn, Qt::LeftButton);
  });
  while (form.RankingPending()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  const double ranked = Seconds(Settle(counter) - findStart);
  const int candidates = form.ListBox1->Items().Count();
  const int words = form.ListBox2->Items().Count();
  const TStep click1 = Timed(counter, [&] {
    if (candidates > 0) ClickRow(*form.ListBox1, candidates / 2);
  });
  const TStep click2 = Timed(counter, [&] {
    if (words > 0) ClickRow(*form.ListBox2, words / 2);
  });
  const TStep best = Timed(counter, [&] { form.BestFirstAction()->trigger(); });
  const TStep click3 = Timed(counter, [&] {
    if (words > 0) ClickRow(*form.ListBox2, 0);
  });

  const bool rarity =
      std::filesystem::exists(IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName));
  std::printf(
      "paste %.3f list %.3f find %.3f ranked %.3f click1 %.3f click2 %.3f best %.3f click3 %.3f total %.3f "
      "candidates %d words %d rarity %d",
      paste.seconds, list.seconds, find.seconds, ranked, click1.seconds, click2.seconds, best.seconds, click3.seconds,
      list.seconds + find.seconds, candidates, words, rarity ? 1 : 0);
  std::printf(" paste_block %.3f list_block %.3f find_block %.3f click1_block %.3f click2_block %.3f", paste.block,
              list.block, find.block, click1.block, click2.block);

  const QString cli = QString::fromStdString(IncludeTrailingPathDelimiter(ExecutableDir()) + "tarnwise-cli");
  if (QFileInfo::exists(cli)) {
    const QString passage = QString::fromLocal8Bit(argv[1]);
    const QString length = QString::number(form.WordLength->Value());
    const double cliList = TimedCli(cli, {u"list"_qs, u"-n"_qs, length, passage});
    const double cliRank = TimedCli(
        cli, {u"find"_qs, u"--rank"_qs, u"-n"_qs, length, u"-d"_qs, QString::fromStdString(dictionary), passage});
    std::printf(" cli_list %.3f cli_rank %.3f", cliList, cliRank);
  }
  std::printf("\n");
  application.removeEventFilter(&counter);
  Form1 = nullptr;
  return 0;
}
