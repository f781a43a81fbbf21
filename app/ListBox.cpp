#include "ListBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFocusEvent>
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
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem measured = option;
    initStyleOption(&measured, index);
    const int margins = QStyledItemDelegate::sizeHint(option, index).width() -
                        measured.fontMetrics.horizontalAdvance(measured.text);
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
  setLayoutMode(QListView::SinglePass);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { emit ItemSelected(current.isValid() ? current.row() : -1); });
  // A click on the current item selects it again.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit ItemSelected(index.row()); });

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
  const QString count = CountText();
  setToolTip(count);
  setAccessibleDescription(count);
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
  int widest = first > 0 ? widest_ : 0;
  const int end = last >= first && last < model_.Count() ? last + 1 : model_.Count();
  for (int i = std::max(0, first); i < end; ++i) {
    int width = 0;
    for (const char c : model_.Item(i)) width += advance[static_cast<unsigned char>(c)];
    widest = std::max(widest, width);
  }
  widest_ = widest;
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
  if (count == 0) return u"no "_qs + plural_;
  if (count == 1) return u"1 "_qs + singular_;
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + u' ' + plural_;
}

QString TListBox::ItemToolTip(int row) const {
  if (row < 0 || row >= model_.Count()) return {};
  const QString item = model_.data(model_.index(row, 0)).toString();
  // The item's meanings, when the model has them, below the item in bold.
  const QString meanings = model_.data(model_.index(row, 0), Qt::ToolTipRole).toString();
  if (meanings.isEmpty()) return item;
  return u"<b>"_qs + item.toHtmlEscaped() + u"</b><br>"_qs + meanings;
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
