#include "MainForm.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>

#include "Application.h"
#include "ListBox.h"
#include "SpinEdit.h"
#include "StaticText.h"
#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "toolkit/Text.h"
#include "ui_MainForm.h"

TForm1* Form1 = nullptr;

namespace {

// The memo's plain text, whose lines Qt joins with LF, as a view of its
// UTF-16 code units.
std::u16string_view UnitsOf(const QString& plain) {
  return {reinterpret_cast<const char16_t*>(plain.utf16()), static_cast<std::size_t>(plain.size())};
}

// The 8-bit passage, with the lines joined by CR LF.
std::string PassageOf(const QString& plain) { return UnicodeToAnsi(UnitsOf(plain), true); }

}  // namespace

// The memo's text when a list was filled, and, once an item has been shown,
// the passage with the places its bytes came from in the memo.
struct TForm1::TRunSource {
  QString text;
  int wordLength = 0;
  std::optional<TAnsiText> passage;
  // Where the cleaned text's bytes stand in the passage.
  std::optional<TCleanOrigin> origin;
  std::size_t cleanLength = 0;

  void Map() {
    if (passage) return;
    passage.emplace(TAnsiText::FromUtf16(UnitsOf(text), true));
    const std::string& bytes = passage->Bytes();
    cleanLength = bytes.size() - static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), IsSeparator));
    if (cleanLength > 0) origin.emplace(passage->Bytes());
  }
};

TForm1::TForm1(QWidget* parent, double pixelsPerInch) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
  ui_->setupUi(this);
  StaticText1 = ui_->StaticText1;
  Memo1 = ui_->Memo1;
  ListBtn = ui_->ListBtn;
  Memo2 = ui_->Memo2;
  ListBox1 = ui_->ListBox1;
  WordLength = ui_->WordLength;
  Label1 = ui_->Label1;
  ListBox2 = ui_->ListBox2;
  ValidWordBtn = ui_->ValidWordBtn;

  // The background in the button-face colour.
  QPalette background = palette();
  background.setColor(QPalette::Window, background.color(QPalette::Button));
  setPalette(background);
  setAutoFillBackground(true);

  const QString home = HomePageUrl();
  StaticText1->setText(u"\u00A9 2026 The Tarnwise authors \u00B7 "_qs + QUrl(home).toDisplayString());
  ScaleToScreen(pixelsPerInch);
  // The window's top-left corner on the screen, as designed.
  move(314, 194);

  connect(StaticText1, &TStaticText::clicked, this, Guarded([this] { StaticText1Click(); }));
  connect(ListBtn, &QPushButton::clicked, this, Guarded([this] { ListBtnClick(); }));
  connect(ValidWordBtn, &QPushButton::clicked, this, Guarded([this] { ValidWordBtnClick(); }));
  connect(ListBox1, &TListBox::ItemSelected, this, Guarded([this](int row) { ShowRun(candidateSource_, row); }));
  connect(ListBox2, &TListBox::ItemSelected, this, Guarded([this](int row) {
            if (row >= 0 && static_cast<std::size_t>(row) < validRows_.size())
              ShowRun(validSource_, validRows_[static_cast<std::size_t>(row)]);
          }));
}

TForm1::~TForm1() = default;

void TForm1::ScaleToScreen(double pixelsPerInch) {
  if (pixelsPerInch <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    pixelsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
  }
  // Font heights go by the pixels per inch; a 10 pt font is 20 pixels high
  // at 144.
  const auto pixelsOf = [pixelsPerInch](const QFont& font) {
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * pixelsPerInch / 72.0)));
  };
  const QFont designFont = font();
  QFont screenFont = designFont;
  screenFont.setPixelSize(pixelsOf(designFont));
  QFont designSized = designFont;
  designSized.setPixelSize(static_cast<int>(std::lround(designFont.pointSizeF() * kDesignPixelsPerInch / 72.0)));
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!(child->font().resolveMask() & QFont::SizeResolved)) continue;
    QFont own = child->font();
    own.setPixelSize(pixelsOf(child->font()));
    child->setFont(own);
  }
  setFont(screenFont);

  // Positions and sizes go by the text height of the scaled font over that
  // of the design's, so that the controls keep their room around the text.
  scale_ = static_cast<double>(QFontMetrics(screenFont).height()) / QFontMetrics(designSized).height();
  const auto scaled = [this](int figure) { return static_cast<int>(std::lround(figure * scale_)); };
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QRect r = child->geometry();
    child->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
  }
  for (TListBox* list : {ListBox1, ListBox2}) list->setItemHeight(scaled(list->ItemHeight()));

  // The window fits its client area to its controls; the credit line is
  // docked to the bottom edge across the full width.
  const QSize designClient = size();
  QSize client(scaled(designClient.width()), scaled(designClient.height()));
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == StaticText1) continue;
    client = client.expandedTo(QSize(child->geometry().right() + 1, child->geometry().bottom() + 1 + StaticText1->height()));
  }
  setFixedSize(client);
  StaticText1->setGeometry(0, client.height() - StaticText1->height(), client.width(), StaticText1->height());
}

std::string TForm1::MemoText(const QPlainTextEdit& memo) { return PassageOf(memo.toPlainText()); }

QString TForm1::HomePageUrl() {
  const QString configured = QString::fromUtf8(TARNWISE_HOME_URL);
  if (!configured.isEmpty()) return configured;
  return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(TARNWISE_GUIDE_FILE))
      .toString();
}

void TForm1::StaticText1Click() {
  // Whether a browser could be started is not looked at.
  QDesktopServices::openUrl(QUrl(HomePageUrl()));
}

void TForm1::ListBtnClick() {
  const int wordLength = WordLength->Value();
  const QString plain = Memo2->toPlainText();
  // The list shows the runs of the cleaned text; it makes each row's string
  // only when the row is shown.
  ListBox1->Items().AssignRuns(std::make_shared<const std::string>(CleanReversed(PassageOf(plain))),
                               static_cast<std::size_t>(wordLength));
  auto source = std::make_shared<TRunSource>();
  source->text = plain;
  source->wordLength = wordLength;
  candidateSource_ = std::move(source);
}

void TForm1::ValidWordBtnClick() {
  if (!Dic1->Loaded) Dic1->LoadLargeDic();
  ListBox2->Items().Clear();
  validRows_.clear();
  if (!Dic1->Loaded) return;
  const TListBoxModel& candidates = ListBox1->Items();
  if (!candidates.RunText()) return;  // nothing listed yet
  // ListBox1's row i is the run that starts at i, so each valid word's start
  // is also the row it came from.
  std::vector<std::size_t> starts = FindValidRuns(*candidates.RunText(), static_cast<int>(candidates.RunLength()), *Dic1);
  validRows_.assign(starts.begin(), starts.end());
  ListBox2->Items().AssignRuns(candidates.RunText(), candidates.RunLength(), std::move(starts), true);
  validSource_ = candidateSource_;
}

void TForm1::ShowRun(const std::shared_ptr<TRunSource>& source, int candidate) {
  // Once the passage has been edited the run no longer stands where it was
  // cut from.
  if (!source || candidate < 0 || Memo2->toPlainText() != source->text) return;
  source->Map();
  const auto first = static_cast<std::size_t>(candidate);
  const auto n = static_cast<std::size_t>(source->wordLength);
  if (n == 0 || first + n > source->cleanLength) return;
  // The cleaned text runs backwards: the run's first byte is its last one in
  // the passage.
  const std::size_t lowByte = source->origin->At(first + n - 1);
  const std::size_t highByte = source->origin->At(first);
  QTextCursor cursor(Memo2->document());
  cursor.setPosition(static_cast<int>(source->passage->PlaceOf(lowByte).Start));
  Memo2->setTextCursor(cursor);
  Memo2->ensureCursorVisible();
  cursor.setPosition(static_cast<int>(source->passage->PlaceOf(highByte).End), QTextCursor::KeepAnchor);
  Memo2->setTextCursor(cursor);
  Memo2->ensureCursorVisible();
}
