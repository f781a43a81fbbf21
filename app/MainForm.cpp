#include "MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMargins>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

#include "Application.h"
#include "ListBox.h"
#include "Meanings.h"
#include "QtUserInterface.h"
#include "SpinEdit.h"
#include "StaticText.h"
#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "search/Readings.h"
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

// The designed place of the window's top-left corner on the screen.
constexpr QPoint kDesignedPlace(314, 194);
// The lowest density that the window shrinks to on a small screen.
constexpr double kLowestPixelsPerInch = 40.0;
// The credit line's designed colour.
constexpr QColor kCreditBlue(0, 0, 255);

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them.
double Luminance(const QColor& colour) {
  const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const QColor rgb = colour.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour, or, when it stands out from background by less than 4.5 : 1, the
// first mix of it with text that does.
QColor Readable(const QColor& colour, const QColor& background, const QColor& text) {
  constexpr double kLeast = 4.5;
  if (Contrast(colour, background) >= kLeast) return colour;
  const QColor from = colour.toRgb();
  const QColor to = text.toRgb();
  for (int step = 1; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
    if (Contrast(mixed, background) >= kLeast) return mixed;
  }
  return to;
}

// A label drawn as the style draws a tooltip.
class TTipLabel : public QLabel {
 public:
  explicit TTipLabel(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
    setObjectName(u"MeaningsTip"_qs);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    painter.end();
    QLabel::paintEvent(event);
  }
};

// The widest that a tooltip's text runs: as Qt's tooltips, 80 average
// characters.
int ToolTipTextWidth() { return QFontMetrics(QToolTip::font()).averageCharWidth() * 80; }

// The height of a tooltip's rich text laid out at most width wide, its
// margins included.
int ToolTipHeight(const QString& html, int width) {
  QTextDocument document;
  document.setDefaultFont(QToolTip::font());
  document.setHtml(html);
  document.setTextWidth(width);
  return static_cast<int>(std::ceil(document.size().height())) + 8;
}

}  // namespace

struct TForm1::TDesign {
  struct TChild {
    QWidget* widget;
    QRect rect;
    std::optional<QFont> font;  // a font of the control's own
  };
  QFont font;
  QSize client;
  std::vector<TChild> children;
  int itemHeight1 = 0;
  int itemHeight2 = 0;
};

// The passage when a list was filled, with the places its bytes came from in
// the memo, and the memo's revision then.
struct TForm1::TRunSource {
  std::uint64_t revision = 0;
  int wordLength = 0;
  // What the cleaning took out of the passage.
  TSeparators separators = TSeparators::Usual;
  std::optional<TAnsiText> passage;
  // Where the cleaned text's bytes stand in the passage.
  std::optional<TCleanOrigin> origin;
  std::size_t cleanLength = 0;
  // With a reading other than hidden backwards chosen: the runs listed, row
  // by row, each with the passage places of its letters; with readings 0,
  // the rows are the runs of the cleaned text.
  TReadingSet readings = 0;
  std::vector<TReadWord> reads;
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
  // The caption under Memo2 that shows "Skip all punctuation" is on; in the
  // design, as the memo's width and a line high below it.
  punctuationCue_ = new QLabel(u"\u2713 Skip all punctuation"_qs, this);
  punctuationCue_->setObjectName(u"PunctuationCue"_qs);
  punctuationCue_->setGeometry(41, 691, 490, 28);
  punctuationCue_->hide();

  // The background in the button-face colour, following the palette.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  ApplyPaletteColours();
  // Lines wrap at the memos' width: a horizontal bar would only show the
  // spaces at the ends of lines.
  for (QPlainTextEdit* memo : {Memo1, Memo2}) memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  if (pixelsPerInch > 0) {
    ScaleToScreen(pixelsPerInch);
    move(kDesignedPlace);
  } else {
    const QScreen* screen = QGuiApplication::primaryScreen();
    screenPixelsPerInch_ = screen ? screen->logicalDotsPerInchY() : 96.0;
    if (screen) {
      // Until the window manager has framed the window, a title bar and a
      // thin border are assumed.
      const int border = 4;
      const int title = QFontMetrics(font()).height() * 2;
      FitToScreen(screenPixelsPerInch_, screen->availableGeometry(), QMargins(border, title, border, border));
    } else {
      ScaleToScreen(screenPixelsPerInch_);
      move(kDesignedPlace);
    }
  }

  connect(StaticText1, &TStaticText::clicked, this, Guarded([this] { StaticText1Click(); }));
  connect(ListBtn, &QPushButton::clicked, this, Guarded([this] { ListBtnClick(); }));
  connect(ValidWordBtn, &QPushButton::clicked, this, Guarded([this] { ValidWordBtnClick(); }));
  connect(ListBox1, &TListBox::ItemSelected, this, Guarded([this](int row) { ShowRun(candidateSource_, row); }));
  connect(ListBox2, &TListBox::ItemSelected, this, Guarded([this](int row) {
            if (row >= 0 && static_cast<std::size_t>(row) < validRows_.size())
              ShowRun(validSource_, validRows_[static_cast<std::size_t>(row)]);
            ShowMeanings(row);
          }));
  // After the run is shown: where it stands, and which list showed it.
  connect(ListBox1, &TListBox::ItemSelected, this, [this](int row) {
    if (row >= 0) NoteHighlight(ListBox1);
  });
  connect(ListBox2, &TListBox::ItemSelected, this, [this](int row) {
    if (row >= 0) NoteHighlight(ListBox2);
  });
  // Any edit of the passage: a run listed before it no longer stands where
  // it was cut from.
  connect(Memo2->document(), &QTextDocument::contentsChanged, this, [this] { ++memoRevision_; });
  connect(ListBox1, &TListBox::Refilled, this, [this] { ForgetHighlightFrom(ListBox1); });
  connect(ListBox2, &TListBox::Refilled, this, [this] { ForgetHighlightFrom(ListBox2); });

  SetUpKeys();
  SetUpAccessibility();

  meanings_ = std::make_unique<TMeanings>();
  ListBox2->Items().SetToolTips([this](const std::string& word) { return FittedMeanings(word); });
  SetUpPuzzleMenu();

  // ListBox2's menu: after Copy and Copy all, "Best first", off at start
  // and not remembered.
  bestFirst_ = new QAction(u"&Best first"_qs, this);
  bestFirst_->setCheckable(true);
  bestFirst_->setChecked(false);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  ListBox2->addAction(separator);
  ListBox2->addAction(bestFirst_);
  connect(bestFirst_, &QAction::toggled, this, Guarded([this] { ArrangeValidWords(); }));

  meaningsTip_ = new TTipLabel(this);
  meaningsTip_->hide();
  connect(ListBox2, &TListBox::Refilled, this, [this] { HideMeanings(); });
}

TForm1::~TForm1() = default;

void TForm1::ScaleToScreen(double pixelsPerInch) {
  if (pixelsPerInch <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    pixelsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
  }
  // The design's figures, taken once, so that each scaling starts from them.
  if (!design_) {
    design_ = std::make_unique<TDesign>();
    design_->font = font();
    design_->client = size();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      std::optional<QFont> own;
      if (child->font().resolveMask() & QFont::SizeResolved) own = child->font();
      design_->children.push_back({child, child->geometry(), own});
    }
    design_->itemHeight1 = ListBox1->ItemHeight();
    design_->itemHeight2 = ListBox2->ItemHeight();
  }
  pixelsPerInch_ = pixelsPerInch;

  // Font heights go by the pixels per inch; a 10 pt font is 20 pixels high
  // at 144.
  const auto pixelsOf = [pixelsPerInch](const QFont& font) {
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * pixelsPerInch / 72.0)));
  };
  const QFont designFont = design_->font;
  QFont screenFont = designFont;
  screenFont.setPixelSize(pixelsOf(designFont));
  QFont designSized = designFont;
  designSized.setPixelSize(static_cast<int>(std::lround(designFont.pointSizeF() * kDesignPixelsPerInch / 72.0)));
  for (const TDesign::TChild& child : design_->children) {
    if (!child.font) continue;
    QFont own = *child.font;
    own.setPixelSize(pixelsOf(*child.font));
    child.widget->setFont(own);
  }
  setFont(screenFont);

  // Positions and sizes go by the text height of the scaled font over that
  // of the design's, so that the controls keep their room around the text.
  scale_ = static_cast<double>(QFontMetrics(screenFont).height()) / QFontMetrics(designSized).height();
  const auto scaled = [this](int figure) { return static_cast<int>(std::lround(figure * scale_)); };
  for (const TDesign::TChild& child : design_->children) {
    const QRect r = child.rect;
    child.widget->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
  }
  ListBox1->setItemHeight(scaled(design_->itemHeight1));
  ListBox2->setItemHeight(scaled(design_->itemHeight2));
  FitInstructions();

  // The window fits its client area to its controls; the credit line is
  // docked to the bottom edge across the full width.
  QSize client(scaled(design_->client.width()), scaled(design_->client.height()));
  for (const TDesign::TChild& child : design_->children) {
    if (child.widget == StaticText1) continue;
    const QRect r = child.widget->geometry();
    client = client.expandedTo(QSize(r.right() + 1, r.bottom() + 1 + StaticText1->height()));
  }
  setFixedSize(client);
  StaticText1->setGeometry(0, client.height() - StaticText1->height(), client.width(), StaticText1->height());
  SetCreditLine();
}

void TForm1::FitToScreen(double pixelsPerInch, const QRect& available, const QMargins& frame) {
  double ppi = pixelsPerInch;
  for (int attempt = 0; attempt < 100; ++attempt) {
    ScaleToScreen(ppi);
    const QSize outer = size().grownBy(frame);
    if ((outer.width() <= available.width() && outer.height() <= available.height()) || ppi <= kLowestPixelsPerInch)
      break;
    // Font sizes are whole pixels, so the size does not follow the density
    // exactly: shrink by the ratio that is missing, and by at least a step.
    const double ratio = std::min(static_cast<double>(available.width()) / outer.width(),
                                  static_cast<double>(available.height()) / outer.height());
    ppi = std::max(kLowestPixelsPerInch, std::min(ppi - 1.0, ppi * ratio));
  }
  const QSize outer = size().grownBy(frame);
  const auto place = [](int designed, int low, int room, int extent) {
    return std::max(low, std::min(designed, low + room - extent));
  };
  // The designed place counts from the screen's own corner.
  const QPoint designed = kDesignedPlace + (screen() ? screen()->geometry().topLeft() : QPoint());
  move(place(designed.x(), available.left(), available.width(), outer.width()),
       place(designed.y(), available.top(), available.height(), outer.height()));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_ || screenPixelsPerInch_ <= 0) return;
  shown_ = true;
  // The window manager frames the window some time after it is shown.
  for (const int ms : {100, 500, 1500}) QTimer::singleShot(ms, this, [this] { KeepOnScreen(); });
}

void TForm1::KeepOnScreen() {
  const QScreen* shownOn = screen();
  if (!shownOn || !isVisible()) return;
  const QRect available = shownOn->availableGeometry();
  const QRect outer = frameGeometry();
  if (available.contains(outer)) return;
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  FitToScreen(screenPixelsPerInch_, available, frame);
}

void TForm1::FitInstructions() {
  // The instructions memo has no scroll bar: the final line break adds an
  // empty last line that would call for one, and the bar would narrow the
  // text so that its last line wraps out of view.
  // Qt's margin round the text is wider than the toolkit's; with a margin of
  // a pixel the design's height holds the twelve lines, and the memo grows
  // into the room below it when a font's lines are taller than the design's.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QTextDocument* document = Memo1->document();
  constexpr double kMargin = 1;
  document->setDocumentMargin(kMargin);
  const QRect designed = Memo1->geometry();
  const int frame = 2 * Memo1->frameWidth();
  const double width = designed.width() - frame - 2 * kMargin;
  double textHeight = 0;
  QTextBlock last = document->lastBlock();
  // The empty line after the final line break needs no room.
  if (last.text().isEmpty() && last.previous().isValid()) last = last.previous();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QTextLayout layout(block.text(), Memo1->font());
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      textHeight += line.height();
    }
    layout.endLayout();
    if (block == last) break;
  }
  const int needed = static_cast<int>(std::ceil(textHeight + 2 * kMargin)) + frame;
  const int roomBelow = Memo2->geometry().top() - std::max(1, static_cast<int>(std::lround(8 * scale_)));
  const int height = std::min(std::max(designed.height(), needed), roomBelow - designed.top());
  if (height > designed.height()) Memo1->setGeometry(designed.x(), designed.y(), designed.width(), height);
}

void TForm1::SetCreditLine() {
  const QUrl url(HomePageUrl());
  QString where;
  if (url.isLocalFile()) {
    where = url.fileName();
  } else {
    where = url.host();
    const QString path = url.path();
    if (path.size() > 1) where += path;
  }
  if (where.isEmpty()) where = url.toDisplayString();
  const QString text = u"\u00A9 2026 The Tarnwise authors \u00B7 "_qs + where;
  // However narrow the window, the line stays one line, cut in its middle.
  const int room = std::max(1, StaticText1->width() - 2 * StaticText1->margin() - 4);
  StaticText1->setText(QFontMetrics(StaticText1->font()).elidedText(text, Qt::ElideMiddle, room));
  StaticText1->setToolTip(url.toDisplayString());
}

void TForm1::ApplyPaletteColours() {
  applyingPalette_ = true;
  const QPalette colours = palette();
  const QColor background = colours.color(backgroundRole());
  // Text on the window's button-face background is in the button-text
  // colour; the credit line draws in its own, as window text.
  const QColor text = colours.color(QPalette::ButtonText);
  // The designed blue on a light window; on a dark one the palette's own
  // link colour. Either way at least 4.5 : 1 against the window.
  const QColor wanted = Luminance(background) < Luminance(text) ? colours.color(QPalette::Link) : kCreditBlue;
  StaticText1->setForegroundRole(QPalette::WindowText);
  QPalette credit = StaticText1->palette();
  credit.setColor(QPalette::WindowText, Readable(wanted, background, text));
  StaticText1->setPalette(credit);
  applyingPalette_ = false;
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) &&
      !applyingPalette_)
    ApplyPaletteColours();
}

void TForm1::SetUpKeys() {
  // Enter in the length box lists, once the box has held its value within
  // its bounds.
  connect(WordLength, &TSpinEdit::EnterPressed, ListBtn, &QPushButton::click);
  // The buttons' keys work from anywhere in the window; the focus stays
  // where it is, so the length box's value is held within its bounds first,
  // as a click that takes the focus would do.
  const auto key = [this](QKeySequence sequence, QPushButton* button) {
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [this, button] {
      WordLength->HoldWithinBounds();
      button->click();
    });
    button->setToolTip(u"%1 (%2)"_qs.arg(button->text(), sequence.toString(QKeySequence::NativeText)));
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_L), ListBtn);
  key(QKeySequence(Qt::CTRL | Qt::Key_F), ValidWordBtn);
  // F1 opens the user guide, as the credit line does.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::WindowShortcut);
  connect(help, &QShortcut::activated, this, Guarded([this] { StaticText1Click(); }));
}

void TForm1::SetUpAccessibility() {
  Memo1->setAccessibleName(u"Instructions"_qs);
  Memo2->setAccessibleName(u"Puzzle"_qs);
  ListBox1->setAccessibleName(u"Possible words"_qs);
  ListBox2->setAccessibleName(u"Valid words"_qs);
  WordLength->setAccessibleName(u"Word length"_qs);
  ListBox1->SetCountNouns(u"possible word"_qs, u"possible words"_qs);
  ListBox2->SetCountNouns(u"valid word"_qs, u"valid words"_qs);
}

void TForm1::SetUpPuzzleMenu() {
  // Checked only for this session: it is not remembered.
  skipPunctuation_ = new QAction(u"&Skip all punctuation"_qs, this);
  skipPunctuation_->setCheckable(true);
  skipPunctuation_->setChecked(false);
  connect(skipPunctuation_, &QAction::toggled, this, [this](bool on) { ShowPunctuationCue(on); });
  Memo2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo2, &QPlainTextEdit::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The memo's own menu, made afresh each time as the memo would, and the
    // window's action after it.
    QMenu* menu = Memo2->createStandardContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(skipPunctuation_);
    QMenu* read = menu->addMenu(u"Read the letters"_qs);
    for (QAction* action : readLetters_) read->addAction(action);
    menu->popup(Memo2->viewport()->mapToGlobal(pos));
  });
  // Checked only for this session, one at a time: not remembered.
  auto* group = new QActionGroup(this);
  for (const QString& text : {u"Hidden backwards"_qs, u"Hidden forwards"_qs, u"Alternate letters"_qs,
                              u"First letters"_qs, u"Last letters"_qs, u"Any of these"_qs}) {
    QAction* action = group->addAction(text);
    action->setCheckable(true);
    readLetters_.push_back(action);
  }
  readLetters_.front()->setChecked(true);
  // A text edited leaves the letters shown before where they no longer mean
  // anything.
  connect(Memo2, &QPlainTextEdit::textChanged, this, [this] {
    if (!Memo2->extraSelections().isEmpty()) Memo2->setExtraSelections({});
    if (highlight_.letters) highlight_ = {};
  });
}

void TForm1::ShowPunctuationCue(bool on) {
  punctuationCue_->setVisible(on);
  Memo2->setAccessibleDescription(on ? u"Skip all punctuation is on"_qs : QString());
}

void TForm1::NoteHighlight(const TListBox* list) {
  const QTextCursor cursor = Memo2->textCursor();
  if (!Memo2->extraSelections().isEmpty()) highlight_ = {list, 0, 0, true};
  else if (cursor.hasSelection()) highlight_ = {list, cursor.selectionStart(), cursor.selectionEnd()};
  else highlight_ = {};
}

void TForm1::ForgetHighlightFrom(const TListBox* list) {
  if (highlight_.list != list) return;
  if (highlight_.letters) {
    Memo2->setExtraSelections({});
    highlight_ = {};
    return;
  }
  QTextCursor cursor = Memo2->textCursor();
  // Only the run that the list showed goes, not a selection of the user's.
  if (cursor.hasSelection() && cursor.selectionStart() == highlight_.start && cursor.selectionEnd() == highlight_.end) {
    cursor.clearSelection();
    Memo2->setTextCursor(cursor);
  }
  highlight_ = {};
}

std::string TForm1::MemoText(const QPlainTextEdit& memo) { return PassageOf(memo.toPlainText()); }

QString TForm1::HomePageUrl() {
  const QString configured = QString::fromUtf8(TARNWISE_HOME_URL);
  if (!configured.isEmpty()) return configured;
  return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(TARNWISE_GUIDE_FILE))
      .toString();
}

void TForm1::StaticText1Click() {
  const QUrl url(HomePageUrl());
  if (!QDesktopServices::openUrl(url)) GuideNotOpened(url);
}

void TForm1::GuideNotOpened(const QUrl& url) {
  const QString where = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
  QMessageBox box(QMessageBox::Information, QString::fromLatin1(kApplicationTitle),
                  u"The guide could not be opened: no program to show it was found.\n\nIt is at:\n"_qs + where,
                  QMessageBox::Ok, this);
  box.setObjectName(u"GuideBox"_qs);
  box.setTextFormat(Qt::PlainText);
  // The place can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

void TForm1::ListBtnClick() {
  const int wordLength = WordLength->Value();
  const QString plain = Memo2->toPlainText();
  const TSeparators separators = skipPunctuation_->isChecked() ? TSeparators::AllPunctuation : TSeparators::Usual;
  // The readings of the choice checked, in the order of the menu; hidden
  // backwards alone is the list of runs of the cleaned text.
  static constexpr TReadingSet kChoices[] = {ReadingBit(TReadingKind::Hidden),    ReadingBit(TReadingKind::Forward),
                                             ReadingBit(TReadingKind::Alternate), ReadingBit(TReadingKind::Initials),
                                             ReadingBit(TReadingKind::Finals),    kAllReadings};
  TReadingSet readings = kChoices[0];
  for (std::size_t i = 0; i < readLetters_.size(); ++i)
    if (readLetters_[i]->isChecked()) readings = kChoices[i];
  auto source = std::make_shared<TRunSource>();
  source->revision = memoRevision_;
  source->wordLength = wordLength;
  source->separators = separators;
  // The passage once, with the places of its bytes in the memo.
  source->passage.emplace(TAnsiText::FromUtf16(UnitsOf(plain), true));
  const std::string& passage = source->passage->Bytes();
  if (readings == kChoices[0]) {
    auto cleaned = std::make_shared<const std::string>(CleanReversed(passage, separators));
    source->cleanLength = cleaned->size();
    if (source->cleanLength > 0) source->origin.emplace(passage, separators);
    // The list shows the runs of the cleaned text; it makes each row's
    // string only when the row is shown.
    ListBox1->Items().AssignRuns(std::move(cleaned), static_cast<std::size_t>(wordLength));
  } else {
    std::vector<std::string> items;
    for (int k = 0; k < kReadingKinds; ++k) {
      const auto reading = static_cast<TReadingKind>(k);
      if (!(readings & ReadingBit(reading))) continue;
      for (TReadWord& run : ReadCandidates(passage, reading, wordLength, separators)) {
        items.push_back(run.Word);
        source->reads.push_back(std::move(run));
      }
    }
    source->readings = readings;
    ListBox1->Items().AssignItems(std::move(items));
  }
  candidateSource_ = std::move(source);
  // The valid words now come from an earlier list than the one on show.
  if (ListBox2->Items().Count() > 0) ListBox2->SetStaleNote(StaleNote());
}

QString TForm1::StaleNote() { return u"from the previous list: press Find valid words"_qs; }

void TForm1::ValidWordBtnClick() {
  if (!Dic1->Loaded) Dic1->LoadLargeDic();
  ListBox2->SetStaleNote({});
  ListBox2->Items().Clear();
  validRows_.clear();
  foundRows_.clear();
  foundWords_.clear();
  bestWords_.clear();
  // A ranking of the earlier words still under way is dropped.
  meanings_->Rank(this, {}, {}, {}, TSeparators::Usual, [](const std::unordered_set<std::string>&) {});
  if (!Dic1->Loaded) return;
  const TListBoxModel& candidates = ListBox1->Items();
  std::vector<std::size_t> starts;  // for the ranking: where each run begins
  if (candidateSource_ && candidateSource_->readings != 0) {
    // The runs of the readings listed, each looked up as the filter does;
    // each valid word's row is the run it came from.
    TValidWordFilter filter(*Dic1);
    const std::vector<TReadWord>& reads = candidateSource_->reads;
    for (std::size_t i = 0; i < reads.size(); ++i)
      if (filter.Accepts(reads[i].Word)) {
        foundWords_.push_back(filter.Word());
        foundRows_.push_back(i);
      }
    filter.Finish();
    ListBox2->Items().AssignItems(foundWords_);
  } else {
    if (!candidates.RunText()) return;  // nothing listed yet
    // ListBox1's row i is the run that starts at i, so each valid word's
    // start is also the row it came from.
    foundRows_ = FindValidRuns(*candidates.RunText(), static_cast<int>(candidates.RunLength()), *Dic1);
    ListBox2->Items().AssignRuns(candidates.RunText(), candidates.RunLength(), foundRows_, true);
    foundWords_ = ListBox2->Items().Items();
    starts = foundRows_;
  }
  validRows_.assign(foundRows_.begin(), foundRows_.end());
  validSource_ = candidateSource_;
  // The best words in bold, and Best first's order, once the words are
  // ranked: at once, or when a long passage has been weighed on the
  // ranking's own thread.
  const auto ranked = [this](std::unordered_set<std::string> best) {
    bestWords_ = std::move(best);
    ListBox2->SetRemark(meanings_->Damage().empty() ? QString() : u"No meanings: "_qs + FromBytes(meanings_->Damage()));
    if (bestFirst_->isChecked()) ArrangeValidWords();
    else ListBox2->Items().SetBoldItems(bestWords_);
  };
  if (foundWords_.empty()) return ranked({});
  meanings_->Rank(this, validSource_->passage->Bytes(), foundWords_, std::move(starts), validSource_->separators,
                  Guarded(ranked));
}

bool TForm1::RankingPending() const { return meanings_->Ranking(); }

void TForm1::ArrangeValidWords() {
  TListBoxModel& items = ListBox2->Items();
  if (foundRows_.empty() || !validSource_) return;
  // The found order, or each word's place in the ranking, the repeats of a
  // word after its first in the order found.
  std::vector<std::size_t> order(foundRows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto& rank = meanings_->RankOrder();
  if (bestFirst_->isChecked() && !rank.empty()) {
    std::vector<std::size_t> place(foundWords_.size());
    for (std::size_t i = 0; i < foundWords_.size(); ++i) {
      const auto it = rank.find(foundWords_[i]);
      place[i] = it == rank.end() ? rank.size() : it->second;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return place[a] < place[b]; });
  }
  std::vector<std::size_t> rows(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) rows[i] = foundRows_[order[i]];
  validRows_.assign(rows.begin(), rows.end());
  if (validSource_->readings != 0) {
    std::vector<std::string> words(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) words[i] = foundWords_[order[i]];
    items.AssignItems(std::move(words));
  } else {
    items.AssignRuns(items.RunText(), items.RunLength(), std::move(rows), true);
  }
  items.SetBoldItems(bestWords_);
}

int TForm1::TallestToolTip() const {
  const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  return shownOn ? shownOn->availableGeometry().height() / 3 : 360;
}

QString TForm1::FittedMeanings(const std::string& word) {
  // The whole first; then fewer senses, then fewer reasons, until the
  // tooltip (the word above, a note or two below) is no taller than a third
  // of the screen.
  const int tallest = TallestToolTip();
  const int width = ToolTipTextWidth();
  const QString head = u"<b>"_qs + FromBytes(word).toHtmlEscaped() + u"</b><br>"_qs;
  const QString notes = u"<br><i>"_qs + StaleNote() + u"</i>"_qs;
  constexpr std::pair<std::size_t, std::size_t> kSteps[] = {
      {TMeanings::kToolTipSenses, TMeanings::kReasons}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}, {1, 0}};
  QString text;
  for (const auto& [senses, reasons] : kSteps) {
    text = meanings_->ToolTip(word, senses, reasons);
    if (text.isEmpty() || ToolTipHeight(head + text + notes, width) <= tallest) break;
  }
  return text;
}

void TForm1::ShowMeanings(int row) {
  TListBoxModel& items = ListBox2->Items();
  if (row < 0 || row >= items.Count()) {
    HideMeanings();
    return;
  }
  const QModelIndex index = items.index(row);
  // Only a word with meanings, or with a note: the bare word is the mouse's
  // tooltip.
  if (meaningsTip_->isVisible() && row == meaningsRow_) return;  // the click's release
  HideMeanings();
  const QString tip = ListBox2->ItemToolTip(row);
  if (tip == items.data(index).toString()) return;
  QToolTip::hideText();
  meaningsRow_ = row;
  meaningsTip_->setText(tip);
  const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect available = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1024, 768);
  const int margins = 2 * meaningsTip_->margin() + meaningsTip_->indent();
  QTextDocument document;
  document.setDefaultFont(meaningsTip_->font());
  document.setHtml(tip);
  document.setTextWidth(ToolTipTextWidth());
  const int width = std::min(static_cast<int>(std::ceil(document.idealWidth())) + margins + 2, available.width() / 2);
  const int height = std::min(meaningsTip_->heightForWidth(width), TallestToolTip());
  meaningsTip_->setFixedSize(width, height);
  // Below the item, or above it where the screen ends.
  const QRect rect = ListBox2->visualRect(index);
  QPoint at = ListBox2->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(0, 2));
  if (at.y() + height > available.bottom()) at.setY(ListBox2->viewport()->mapToGlobal(rect.topLeft()).y() - height - 2);
  at.setX(std::max(available.left(), std::min(at.x(), available.right() - width)));
  meaningsTip_->move(at);
  meaningsTipPointer_ = QCursor::pos();
  meaningsTip_->show();
  qApp->installEventFilter(this);
}

void TForm1::HideMeanings() {
  if (!meaningsTip_ || !meaningsTip_->isVisible()) return;
  qApp->removeEventFilter(this);
  meaningsTip_->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The meanings that a selection showed go when the pointer moves, a key
  // other than a modifier or an arrow in ListBox2 is pressed, the mouse
  // wheel turns, or the window goes out of use.
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if ((mouse->globalPosition().toPoint() - meaningsTipPointer_).manhattanLength() >
          QApplication::startDragDistance())
        HideMeanings();
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || watched != ListBox2) HideMeanings();
      break;
    }
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::Hide:
      if (event->type() != QEvent::Hide || watched == this) HideMeanings();
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::ShowRun(const std::shared_ptr<TRunSource>& source, int candidate) {
  // Once the passage has been edited the run no longer stands where it was
  // cut from.
  if (!source || candidate < 0 || memoRevision_ != source->revision) return;
  if (!Memo2->extraSelections().isEmpty()) Memo2->setExtraSelections({});
  if (source->readings != 0) {
    if (static_cast<std::size_t>(candidate) >= source->reads.size()) return;
    const TReadWord& run = source->reads[static_cast<std::size_t>(candidate)];
    if (run.Places.empty()) return;
    std::vector<std::pair<int, int>> places;
    for (const std::size_t place : run.Places) {
      const TAnsiText::TPlace at = source->passage->PlaceOf(place);
      places.emplace_back(static_cast<int>(at.Start), static_cast<int>(at.End));
    }
    if (run.Reading != TReadingKind::Hidden && run.Reading != TReadingKind::Forward) {
      MarkLetters(places);
      return;
    }
    // A hidden run is the span from its first character to its last.
    const auto [low, high] = std::minmax_element(places.begin(), places.end());
    QTextCursor cursor(Memo2->document());
    cursor.setPosition(low->first);
    Memo2->setTextCursor(cursor);
    Memo2->ensureCursorVisible();
    cursor.setPosition(high->second, QTextCursor::KeepAnchor);
    Memo2->setTextCursor(cursor);
    Memo2->ensureCursorVisible();
    return;
  }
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

void TForm1::MarkLetters(const std::vector<std::pair<int, int>>& places) {
  if (places.empty()) return;
  QList<QTextEdit::ExtraSelection> marks;
  QTextCharFormat format;
  format.setBackground(Memo2->palette().brush(QPalette::Highlight));
  format.setForeground(Memo2->palette().brush(QPalette::HighlightedText));
  for (const auto& [start, end] : places) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(Memo2->document());
    mark.cursor.setPosition(start);
    mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
    mark.format = format;
    marks.append(mark);
  }
  // The text cursor, with nothing selected, at the first letter read, so
  // that it is in view.
  QTextCursor cursor(Memo2->document());
  cursor.setPosition(std::min_element(places.begin(), places.end())->first);
  Memo2->setTextCursor(cursor);
  Memo2->ensureCursorVisible();
  Memo2->setExtraSelections(marks);
}
