#include "ListBox.h"

#include <QStyledItemDelegate>

#include "toolkit/Text.h"

TListBoxModel::TListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

int TListBoxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TListBoxModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) return {};
  const std::u16string text = AnsiToUnicode(Item(index.row()));
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void TListBoxModel::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

void TListBoxModel::Assign(std::vector<std::string> items) {
  beginResetModel();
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
