#include "ListBox.h"

#include <QStyledItemDelegate>

#include "search/Candidates.h"
#include "toolkit/Text.h"

TListBoxModel::TListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

int TListBoxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TListBoxModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) return {};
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
  return lowerCase_ ? AsciiLowerCase(std::move(run)) : run;
}

std::vector<std::string> TListBoxModel::Items() const {
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
  return items;
}

void TListBoxModel::Clear() {
  beginResetModel();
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
  runText_ = std::move(text);
  runLength_ = length;
  allRuns_ = allRuns;
  runStarts_ = std::move(starts);
  lowerCase_ = lowerCase;
  items_.clear();
  endResetModel();
}

void TListBoxModel::Add(std::string item) {
  const int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(std::move(item));
  endInsertRows();
}

namespace {

// Every row stands at the list box's item height.
class TItemHeightDelegate : public QStyledItemDelegate {
 public:
  explicit TItemHeightDelegate(const TListBox& owner) : QStyledItemDelegate(nullptr), owner_(owner) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), owner_.ItemHeight()};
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
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
  setLayoutMode(QListView::SinglePass);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { emit ItemSelected(current.isValid() ? current.row() : -1); });
  // A click on the current item selects it again.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit ItemSelected(index.row()); });
}

void TListBox::setItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  // Uniform rows cache the first row's size; have them measured again.
  setUniformItemSizes(false);
  setUniformItemSizes(true);
  doItemsLayout();
}
