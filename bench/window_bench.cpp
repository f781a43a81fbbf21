// Times the window as a user meets it, with the window shown: the paste of a
// passage into the puzzle memo (Ctrl+V over the whole default puzzle), a
// click on "List possible words", one on "Find valid words" (which loads the
// dictionary first), a click on a row of each list, and "Best first" turned
// on. Each figure runs from the input to the end of the last event that the
// input caused, the window's repainting and a tooltip's included: events are
// processed until none has come for a while.
//
//   window_bench PASSAGE DICTIONARY
//
// Runs offscreen unless QT_QPA_PLATFORM names a platform (xcb under Xvfb).
// Prints one line of names and figures: the seconds of each step, "total"
// (the two buttons), the lists' counts, whether the ranking's rarity table
// stands beside the benchmark as it does beside the window ("rarity 1";
// without it the find click makes the table from the whole lexicon), and,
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

// Processes events until none has come for quiet, and gives the time at which
// the last of them was done.
Clock::time_point Settle(TEventCounter& counter, std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
  Clock::time_point last = Clock::now();
  for (;;) {
    counter.Count = 0;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    const Clock::time_point now = Clock::now();
    if (counter.Count > 0) {
      last = now;
    } else if (now - last >= quiet) {
      return last;
    } else {
      QThread::msleep(2);
    }
  }
}

template <class F>
double Timed(TEventCounter& counter, F act) {
  Settle(counter);
  const Clock::time_point start = Clock::now();
  act();
  return Seconds(Settle(counter) - start);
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
  const double paste = Timed(counter, [&] { QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier); });
  const double list = Timed(counter, [&] { QTest::mouseClick(form.ListBtn, Qt::LeftButton); });
  const double find = Timed(counter, [&] { QTest::mouseClick(form.ValidWordBtn, Qt::LeftButton); });
  const int candidates = form.ListBox1->Items().Count();
  const int words = form.ListBox2->Items().Count();
  const double click1 = candidates > 0 ? Timed(counter, [&] { ClickRow(*form.ListBox1, candidates / 2); }) : 0;
  const double click2 = words > 0 ? Timed(counter, [&] { ClickRow(*form.ListBox2, words / 2); }) : 0;
  const double best = Timed(counter, [&] { form.BestFirstAction()->trigger(); });
  const double click3 = words > 0 ? Timed(counter, [&] { ClickRow(*form.ListBox2, 0); }) : 0;

  const bool rarity =
      std::filesystem::exists(IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName));
  std::printf(
      "paste %.3f list %.3f find %.3f click1 %.3f click2 %.3f best %.3f click3 %.3f total %.3f candidates %d "
      "words %d rarity %d",
      paste, list, find, click1, click2, best, click3, list + find, candidates, words, rarity ? 1 : 0);

  const QString cli = QString::fromStdString(IncludeTrailingPathDelimiter(ExecutableDir()) + "tarnwise-cli");
  if (QFileInfo::exists(cli)) {
    const QString passage = QString::fromLocal8Bit(argv[1]);
    const QString length = QString::number(form.WordLength->Value());
    const double cliList = TimedCli(cli, {u"list"_qs, u"-n"_qs, length, passage});
    const double cliRank =
        TimedCli(cli, {u"find"_qs, u"--rank"_qs, u"-n"_qs, length, u"-d"_qs, QString::fromStdString(dictionary), passage});
    std::printf(" cli_list %.3f cli_rank %.3f", cliList, cliRank);
  }
  std::printf("\n");
  application.removeEventFilter(&counter);
  Form1 = nullptr;
  return 0;
}
