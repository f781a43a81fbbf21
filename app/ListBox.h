// TListBox: a list of 8-bit texts shown in the order added, never sorted.
// The texts live in a model, not in one widget item each, so that a long
// passage's hundreds of thousands of candidates show at once.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <string>
#include <vector>

class TListBoxModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TListBoxModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Items() const { return items_; }
  void Clear();
  // Replaces every item at once.
  void Assign(std::vector<std::string> items);
  void Add(std::string item);

 private:
  std::vector<std::string> items_;
};

class TListBox : public QListView {
  Q_OBJECT
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

 public:
  explicit TListBox(QWidget* parent = nullptr);

  TListBoxModel& Items() { return model_; }
  const TListBoxModel& Items() const { return model_; }
  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

 signals:
  // The row of the item that became current by a click or a key, or -1.
  void ItemSelected(int row);

 private:
  TListBoxModel model_;
  int itemHeight_ = 16;
};
