#include "ListBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFont>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <array>

#include "search/Candidates.h"
#include "toolkit/Text.h"

TListBoxModel::TListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

int TListBoxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QModelIndex TListBoxModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= Count()) return {};
  return createIndex(row, column);
}

QVariant TListBoxModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  if (role == Qt::ToolTipRole) {
    if (!toolTip_) return {};
    const QString tip = toolTip_(Item(index.row()));
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  if (role == Qt::FontRole) {
    if (bold_.empty() || !IsBold(Item(index.row()))) return {};
    QFont font;
    font.setBold(true);
    return font;
  }
  if (role != Qt::DisplayRole) return {};
  const std::u16string text = AnsiToUnicode(Item(index.row()));
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::size_t TListBoxModel::RunCount() const {
  if (!runText_) return 0;
  return allRuns_ ? CandidateCount(runText_->size(), static_cast<int>(runLength_)) : runStarts_.size();
}

std::string TListBoxModel::Item(int index) const {
  const auto i = static_cast<std::size_t>(index);
  const std::size_t runs = RunCount();
  if (i >= runs) return items_.at(i - runs);
  std::string run = runText_->substr(
      allRuns_ ? RunStart(runText_->size(), runLength_, TReading::Reverse, i) : runStarts_[i], runLength_);
  if (lowerCase_) FoldAccentsInPlace(run);
  return run;
}

std::vector<std::string> TListBoxModel::Items() const {
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
  return items;
}

int TListBoxModel::WidestItem(const std::array<int, 256>& advance, int first, int end) const {
  const auto width = [&advance](std::string_view bytes) {
    int sum = 0;
    for (const char c : bytes) sum += advance[static_cast<unsigned char>(c)];
    return sum;
  };
  int widest = 0;
  int i = std::max(0, first);
  const int runs = static_cast<int>(RunCount());
  if (allRuns_ && !lowerCase_ && i < runs && i < end && runLength_ > 0) {
    // Every run of the text: a window that slides one byte a row.
    const std::string_view text(*runText_);
    const int last = std::min(end, runs);
    int sum = width(text.substr(static_cast<std::size_t>(i), runLength_));
    widest = sum;
    for (int k = i + 1; k < last; ++k) {
      sum += advance[static_cast<unsigned char>(text[static_cast<std::size_t>(k) + runLength_ - 1])] -
             advance[static_cast<unsigned char>(text[static_cast<std::size_t>(k) - 1])];
      widest = std::max(widest, sum);
    }
    i = last;
  }
  for (; i < end; ++i) widest = std::max(widest, width(Item(i)));
  return widest;
}

void TListBoxModel::SetBoldItems(std::unordered_set<std::string> items) {
  bold_ = std::move(items);
  if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::FontRole});
}

void TListBoxModel::Clear() {
  beginResetModel();
  bold_.clear();
  runText_.reset();
  runStarts_.clear();
  items_.clear();
  endResetModel();
}

void TListBoxModel::AssignRuns(std::shared_ptr<const std::string> text, std::size_t length) {
  Replace(std::move(text), length, true, {}, false);
}

void TListBoxModel::AssignRuns(std::shared_ptr<const std::string> text, std::size_t length,
                               std::vector<std::size_t> starts, bool lowerCase) {
  Replace(std::move(text), length, false, std::move(starts), lowerCase);
}

void TListBoxModel::Replace(std::shared_ptr<const std::string> text, std::size_t length, bool allRuns,
                            std::vector<std::size_t> starts, bool lowerCase) {
  beginResetModel();
  bold_.clear();
  runText_ = std::move(text);
  runLength_ = length;
  allRuns_ = allRuns;
  runStarts_ = std::move(starts);
  lowerCase_ = lowerCase;
  items_.clear();
  endResetModel();
}

void TListBoxModel::AssignItems(std::vector<std::string> items) {
  beginResetModel();
  bold_.clear();
  runText_.reset();
  runStarts_.clear();
  items_ = std::move(items);
  endResetModel();
}

void TListBoxModel::Add(std::string item) {
  const int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(std::move(item));
  endInsertRows();
}

namespace {

// Every row stands at the list box's item height, and as wide as the widest
// item, so that the horizontal scroll bar reaches the end of every row (the
// rows are measured once, as they all have one size).
class TItemHeightDelegate : public QStyledItemDelegate {
 public:
  explicit TItemHeightDelegate(const TListBox& owner) : QStyledItemDelegate(nullptr), owner_(owner) {}
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Stale items are drawn as disabled ones: in the disabled text colour,
    // a selected one in the disabled selection's colours.
    if (!owner_.IsStale()) return;
    option->state &= ~QStyle::State_Enabled;
    // The style draws the selection's panel in the colours of the widget's
    // state, not the item's.
    const QBrush highlight = option->palette.brush(QPalette::Disabled, QPalette::Highlight);
    option->palette.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    option->palette.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem measured = option;
    initStyleOption(&measured, index);
    const int margins =
        QStyledItemDelegate::sizeHint(option, index).width() - measured.fontMetrics.horizontalAdvance(measured.text);
    return {std::max(0, margins) + owner_.WidestItemWidth(), owner_.ItemHeight()};
  }

 private:
  const TListBox& owner_;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListView(parent) {
  auto* delegate = new TItemHeightDelegate(*this);
  delegate->setParent(this);
  setItemDelegate(delegate);
  setModel(&model_);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // An item wider than the list can be scrolled to; its tooltip shows it
  // whole.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTextElideMode(Qt::ElideNone);
  // A list of millions of rows is laid out in batches of a quarter of a
  // million, each between two events, so that the window answers while the
  // rest is laid out; a shorter list is laid out at once.
  setLayoutMode(QListView::Batched);
  setBatchSize(1 << 18);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { emit ItemSelected(current.isValid() ? current.row() : -1); });
  // A click on the current item selects it again.
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { emit ItemSelected(index.row()); });

  copy_ = new QAction(QStringLiteral("Copy"), this);
  copy_->setShortcut(QKeySequence::Copy);
  copyAll_ = new QAction(QStringLiteral("Copy all"), this);
  copyAll_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  for (QAction* action : {copy_, copyAll_}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
  }
  connect(copy_, &QAction::triggered, this, [this] { CopySelected(); });
  connect(copyAll_, &QAction::triggered, this, [this] { CopyAll(); });
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ItemsChanged(true); });
  connect(&model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { ItemsChanged(false, first, last); });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { ItemsChanged(false); });
  ItemsChanged(false);
}

void TListBox::ItemsChanged(bool refilled, int first, int last) {
  MeasureWidestItem(first, last);
  UpdateDescription();
  UpdateActions();
  if (!refilled) return;
  // A new list opens at its top, with nothing selected.
  selectionModel()->clear();
  scrollToTop();
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  emit Refilled();
}

void TListBox::MeasureWidestItem(int first, int last) {
  // The rows' texts are 8-bit: each byte's advance, added up, gives a row's
  // width without laying out hundreds of thousands of strings.
  const QFontMetrics metrics(font());
  std::array<int, 256> advance{};
  for (int b = 0; b < 256; ++b) {
    const std::u16string ch = AnsiToUnicode(std::string(1, static_cast<char>(b)));
    advance[static_cast<std::size_t>(b)] =
        metrics.horizontalAdvance(QString::fromUtf16(ch.data(), static_cast<qsizetype>(ch.size())));
  }
  // Rows added to the end widen what was measured before; anything else
  // measures every row.
  const int end = last >= first && last < model_.Count() ? last + 1 : model_.Count();
  widest_ = std::max(first > 0 ? widest_ : 0, model_.WidestItem(advance, first, end));
  // Uniform rows cache the first row's size; have them measured again.
  setUniformItemSizes(false);
  setUniformItemSizes(true);
}

void TListBox::UpdateActions() {
  copy_->setEnabled(selectionModel()->hasSelection());
  copyAll_->setEnabled(model_.Count() > 0);
}

void TListBox::SetCountNouns(const QString& singular, const QString& plural) {
  singular_ = singular;
  plural_ = plural;
  ItemsChanged(false);
}

QString TListBox::CountText() const {
  const int count = model_.Count();
  QString text;
  if (count == 0) text = u"no "_qs + plural_;
  else if (count == 1) text = u"1 "_qs + singular_;
  else text = QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + u' ' + plural_;
  if (!staleNote_.isEmpty()) text += u' ' + staleNote_;
  if (!remark_.isEmpty()) text += u'\n' + remark_;
  return text;
}

void TListBox::UpdateDescription() {
  const QString count = CountText();
  setToolTip(count);
  setAccessibleDescription(count);
}

void TListBox::SetStaleNote(const QString& note) {
  if (note == staleNote_) return;
  staleNote_ = note;
  UpdateDescription();
  viewport()->update();
}

void TListBox::SetRemark(const QString& remark) {
  if (remark == remark_) return;
  remark_ = remark;
  UpdateDescription();
}

QString TListBox::ItemToolTip(int row) const {
  if (row < 0 || row >= model_.Count()) return {};
  const QString item = model_.data(model_.index(row, 0)).toString();
  // The item's meanings, when the model has them, below the item in bold.
  const QString meanings = model_.data(model_.index(row, 0), Qt::ToolTipRole).toString();
  if (meanings.isEmpty() && staleNote_.isEmpty() && remark_.isEmpty()) return item;
  QString tip = u"<b>"_qs + item.toHtmlEscaped() + u"</b>"_qs;
  if (!meanings.isEmpty()) tip += u"<br>"_qs + meanings;
  if (!staleNote_.isEmpty()) tip += u"<br><i>"_qs + staleNote_.toHtmlEscaped() + u"</i>"_qs;
  if (!remark_.isEmpty()) tip += u"<br>"_qs + remark_.toHtmlEscaped();
  return tip;
}

QString TListBox::ToolTipAt(const QPoint& viewportPos) const {
  const QModelIndex index = indexAt(viewportPos);
  return index.isValid() ? ItemToolTip(index.row()) : CountText();
}

bool TListBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), viewport());
    return true;
  }
  return QListView::viewportEvent(event);
}

void TListBox::CopySelected() {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  if (rows.isEmpty()) return;
  QGuiApplication::clipboard()->setText(model_.data(rows.front()).toString());
}

void TListBox::CopyAll() {
  const int count = model_.Count();
  if (count == 0) return;
  std::string all;
  for (int i = 0; i < count; ++i) {
    all += model_.Item(i);
    all += '\n';
  }
  const std::u16string text = AnsiToUnicode(all);
  QGuiApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void TListBox::focusInEvent(QFocusEvent* event) {
  // The item view would make the first row current on entry, which would
  // select it and show its run; entering a list chooses nothing by itself.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TListBox::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

void TListBox::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  // With no current row (an empty list, or one just filled) nothing else
  // would show that the list has the focus.
  if (!hasFocus() || currentIndex().isValid()) return;
  QPainter painter(viewport());
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  option.rect = viewport()->rect().adjusted(1, 1, -1, -1);
  option.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TListBox::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange) MeasureWidestItem(0, -1);
}

void TListBox::setItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  // Uniform rows cache the first row's size; have them measured again.
  setUniformItemSizes(false);
  setUniformItemSizes(true);
  doItemsLayout();
}
