// Times the window's two buttons on a passage, offscreen: from the click on
// "List possible words", and then on "Find valid words" (which loads the
// dictionary first), until each handler has filled its list's model.
//
//   window_bench PASSAGE DICTIONARY
//
// Prints the seconds of each click and their sum, the lists' counts, and
// whether the ranking's rarity table stands beside the benchmark as it does
// beside the window ("rarity 1"); without it the find click makes the table
// from the whole lexicon, which is not what the window pays.

#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Application.h"
#include "ListBox.h"
#include "MainForm.h"
#include "UDict/UDict.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench PASSAGE DICTIONARY\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnwise-window-bench";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Dic.ini") << "[Files]\r\nLarge Dictionary="
                                 << std::filesystem::absolute(argv[2]).string() << "\r\n";

  TApplication application(argc, argv);
  Dic1 = new TDic(false, dir.string());  // reads the Dic.ini above
  TForm1 form;
  Form1 = &form;
  const std::u16string text = AnsiToUnicode(bytes);
  form.Memo2->setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));

  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  form.ListBtn->click();
  const auto t1 = Clock::now();
  form.ValidWordBtn->click();
  const auto t2 = Clock::now();
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  const bool rarity =
      std::filesystem::exists(IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName));
  std::printf("list %.3f find %.3f total %.3f candidates %d words %d rarity %d\n", seconds(t1 - t0),
              seconds(t2 - t1), seconds(t2 - t0), form.ListBox1->Items().Count(), form.ListBox2->Items().Count(),
              rarity ? 1 : 0);
  Form1 = nullptr;
  return 0;
}
