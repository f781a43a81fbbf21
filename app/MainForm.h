// TForm1: the main window. Its layout is the stored design MainForm.ui, drawn
// at 144 pixels per inch and scaled to the screen at start-up.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class QAction;
class QLabel;
class QMargins;
class QRect;
class QUrl;
class QPlainTextEdit;
class QPushButton;
class TListBox;
class TMeanings;
class TSpinEdit;
class TStaticText;

namespace Ui {
class TForm1;
}

// The pixels per inch at which the stored design is drawn.
inline constexpr double kDesignPixelsPerInch = 144.0;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Scales the design to pixelsPerInch; or, when it is 0, to the screen's,
  // and fits the window to the screen (see FitToScreen).
  explicit TForm1(QWidget* parent = nullptr, double pixelsPerInch = 0);
  ~TForm1() override;

  // The controls of the design (owned by the window).
  TStaticText* StaticText1;
  QPlainTextEdit* Memo1;
  QPushButton* ListBtn;
  QPlainTextEdit* Memo2;
  TListBox* ListBox1;
  TSpinEdit* WordLength;
  QLabel* Label1;
  TListBox* ListBox2;
  QPushButton* ValidWordBtn;

  void StaticText1Click();
  void ListBtnClick();
  void ValidWordBtnClick();

  // A memo's whole text as 8-bit text, its lines joined by CR LF.
  static std::string MemoText(const QPlainTextEdit& memo);
  // The address that the credit line opens.
  static QString HomePageUrl();
  // "Skip all punctuation" of Memo2's context menu: when checked, "List
  // possible words" takes out everything but letters and digits. Off at
  // start.
  QAction* SkipPunctuationAction() const { return skipPunctuation_; }
  // The small caption under Memo2 that shows while "Skip all punctuation"
  // is checked.
  QLabel* PunctuationCue() const { return punctuationCue_; }
  // "Best first" of ListBox2's context menu: when checked, the valid words
  // stand in the order of their fit to the passage, as tarnwise-cli find
  // --rank orders them; unchecked, in the order found. Off at start, not
  // remembered.
  QAction* BestFirstAction() const { return bestFirst_; }
  // The meanings that selecting a word of ListBox2 shows: they stay until
  // the pointer or the selection moves.
  QLabel* MeaningsTip() const { return meaningsTip_; }
  // What ListBox2 says while its words come from an earlier list than the
  // one that ListBox1 shows.
  static QString StaleNote();
  // The valid words of a long passage are being ranked: their bold and
  // their order by "Best first" are still to come.
  bool RankingPending() const;
  // The tallest that a tooltip of meanings may be: a third of the screen.
  int TallestToolTip() const;
  // "Read the letters" of Memo2's context menu, its choices in order:
  // "Hidden backwards", "Hidden forwards", "Alternate letters", "First
  // letters", "Last letters", "Any of these". "List possible words" lists the
  // runs of the reading checked (Hidden backwards at start, not remembered),
  // and the highlight of a word read from alternate, first or last letters
  // marks each letter it was read from.
  const std::vector<QAction*>& ReadLettersActions() const { return readLetters_; }
  // The ratio by which the design's positions and sizes were scaled.
  double ScaleFactor() const { return scale_; }
  // The pixels per inch that the design was last scaled to.
  double PixelsPerInch() const { return pixelsPerInch_; }

  // Scales the design to pixelsPerInch and places the window, whose frame
  // adds frame around it, inside available, a screen's available area: at
  // the designed place when it fits there, moved into the area otherwise,
  // and, when even that cannot hold it, at a lower density (fonts, positions
  // and sizes alike) until it fits.
  void FitToScreen(double pixelsPerInch, const QRect& available, const QMargins& frame);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The passage that a list's runs were cut from, as the memo held it.
  struct TRunSource;

  // The design's figures, kept so that it can be scaled again.
  struct TDesign;
  // Where a run was last shown in Memo2, and from which list; letters: it
  // was shown as the letters it was read from, each marked on its own.
  struct THighlight {
    const TListBox* list = nullptr;
    int start = 0;
    int end = 0;
    bool letters = false;
  };

  void ScaleToScreen(double pixelsPerInch);
  // Moves the window back inside its screen once the frame that the window
  // manager adds is known.
  void KeepOnScreen();
  // Gives Memo1 the room for its lines, so that it starts with no scroll bar.
  void FitInstructions();
  // The credit line's text, a short form of the address that fits the
  // window, with the whole address as its tooltip.
  void SetCreditLine();
  // The background and the credit line's colour in the current palette.
  void ApplyPaletteColours();
  // Enter in the length box, Ctrl+L, Ctrl+F and F1.
  void SetUpKeys();
  // Names and descriptions for assistive technology.
  void SetUpAccessibility();
  // Memo2's context menu: the memo's own edit actions and "Skip all
  // punctuation".
  void SetUpPuzzleMenu();
  void NoteHighlight(const TListBox* list);
  // A run shown from list goes from Memo2 when list is filled again.
  void ForgetHighlightFrom(const TListBox* list);
  // Selects in Memo2 the characters that a candidate was cut from.
  void ShowRun(const std::shared_ptr<TRunSource>& source, int candidate);
  // Marks in Memo2 each character of places [Start, End), the text cursor
  // at the first; none for an empty list.
  void MarkLetters(const std::vector<std::pair<int, int>>& places);

  std::unique_ptr<Ui::TForm1> ui_;
  double scale_ = 1.0;
  double pixelsPerInch_ = kDesignPixelsPerInch;
  std::unique_ptr<TDesign> design_;
  // The screen's own density, when the window fits itself to the screen.
  double screenPixelsPerInch_ = 0;
  bool shown_ = false;
  bool applyingPalette_ = false;
  THighlight highlight_;
  QAction* skipPunctuation_ = nullptr;
  QAction* bestFirst_ = nullptr;
  QLabel* punctuationCue_ = nullptr;
  QLabel* meaningsTip_ = nullptr;
  // Where the pointer stood when the meanings were shown by a selection.
  QPoint meaningsTipPointer_;
  int meaningsRow_ = -1;
  // Counts the edits of Memo2.
  std::uint64_t memoRevision_ = 0;
  // The valid words in the order found, each with its row of ListBox1 (for
  // the runs of the cleaned text, its start), and the best of them.
  std::vector<std::string> foundWords_;
  std::vector<std::size_t> foundRows_;
  std::unordered_set<std::string> bestWords_;
  std::vector<QAction*> readLetters_;
  std::shared_ptr<TRunSource> candidateSource_;
  std::shared_ptr<TRunSource> validSource_;
  // For each item of ListBox2, the row of ListBox1 that it came from.
  std::vector<int> validRows_;
  // The meanings of ListBox2's words, from the lexicon opened on first need.
  std::unique_ptr<TMeanings> meanings_;
  // Shows the meanings of ListBox2's item at row below it, until the pointer
  // or the selection moves.
  void ShowMeanings(int row);
  void HideMeanings();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The meanings of a word of ListBox2, with as many senses and reasons as
  // keep its tooltip within TallestToolTip.
  QString FittedMeanings(const std::string& word);
  // Puts ListBox2's words in the order that "Best first" asks for.
  void ArrangeValidWords();
  // The puzzle memo says whether "Skip all punctuation" is on.
  void ShowPunctuationCue(bool on);
  // The message that gives the guide's place when it could not be opened.
  void GuideNotOpened(const QUrl& url);
};

// The one main window, while it exists.
extern TForm1* Form1;
