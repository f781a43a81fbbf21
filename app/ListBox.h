// TListBox: a list of 8-bit texts shown in the order added, never sorted.
// The texts live in a model, not in one widget item each, so that a long
// passage's hundreds of thousands of candidates show at once; and the model
// keeps runs of a cleaned text as the text and where they start, making each
// row's text only when it is shown.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <memory>
#include <string>
#include <vector>

class TListBoxModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TListBoxModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  int Count() const { return static_cast<int>(RunCount() + items_.size()); }
  // The item at a position from 0.
  std::string Item(int index) const;
  std::vector<std::string> Items() const;
  void Clear();
  // Appends an item.
  void Add(std::string item);
  // Replaces every item by the runs of length bytes of text: every run, or
  // those that begin at starts, lower-cased when asked.
  void AssignRuns(std::shared_ptr<const std::string> text, std::size_t length);
  void AssignRuns(std::shared_ptr<const std::string> text, std::size_t length, std::vector<std::size_t> starts,
                  bool lowerCase);
  // The text whose runs are shown, or nullptr, and their length.
  const std::shared_ptr<const std::string>& RunText() const { return runText_; }
  std::size_t RunLength() const { return runLength_; }

 private:
  std::size_t RunCount() const;
  void Replace(std::shared_ptr<const std::string> text, std::size_t length, bool allRuns,
               std::vector<std::size_t> starts, bool lowerCase);

  std::shared_ptr<const std::string> runText_;
  std::size_t runLength_ = 0;
  bool allRuns_ = true;
  std::vector<std::size_t> runStarts_;
  bool lowerCase_ = false;
  // Items added one by one, after the runs.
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
