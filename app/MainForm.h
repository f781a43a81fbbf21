// TForm1: the main window. Its layout is the stored design MainForm.ui, drawn
// at 144 pixels per inch and scaled to the screen at start-up.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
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
  // Scales the design to pixelsPerInch, or to the screen's when it is 0.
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
  // The ratio by which the design's positions and sizes were scaled.
  double ScaleFactor() const { return scale_; }

 private:
  // The passage that a list's runs were cut from, as the memo held it.
  struct TRunSource;

  void ScaleToScreen(double pixelsPerInch);
  // Selects in Memo2 the characters that a candidate was cut from.
  void ShowRun(const std::shared_ptr<TRunSource>& source, int candidate);

  std::unique_ptr<Ui::TForm1> ui_;
  double scale_ = 1.0;
  std::shared_ptr<TRunSource> candidateSource_;
  std::shared_ptr<TRunSource> validSource_;
  // For each item of ListBox2, the row of ListBox1 that it came from.
  std::vector<int> validRows_;
  // The meanings of ListBox2's words, from the lexicon opened on first need.
  std::unique_ptr<TMeanings> meanings_;
  // Shows the tooltip of ListBox2's item at row, as resting the mouse would.
  void ShowMeanings(int row);
};

// The one main window, while it exists.
extern TForm1* Form1;
