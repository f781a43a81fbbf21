// TListBox: a list of 8-bit texts shown in the order added, never sorted.
// The texts live in a model, not in one widget item each, so that a long
// passage's hundreds of thousands of candidates show at once; and the model
// keeps runs of a cleaned text as the text and where they start, making each
// row's text only when it is shown.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TListBoxModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TListBoxModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The view asks for the index of every row when it lays out a list: made
  // without asking the row and column counts through virtual calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  int Count() const { return static_cast<int>(RunCount() + items_.size()); }
  // The item at a position from 0.
  std::string Item(int index) const;
  std::vector<std::string> Items() const;
  void Clear();
  // Appends an item.
  void Add(std::string item);
  // Replaces every item by items, in one change of the list.
  void AssignItems(std::vector<std::string> items);
  // Replaces every item by the runs of length bytes of text: every run, or
  // those that begin at starts, lower-cased and folded as the valid-word
  // filter looks them up when asked (FoldAccentsInPlace).
  void AssignRuns(std::shared_ptr<const std::string> text, std::size_t length);
  void AssignRuns(std::shared_ptr<const std::string> text, std::size_t length, std::vector<std::size_t> starts,
                  bool lowerCase);
  // The tooltip of an item, asked when it is shown; none when unset or empty.
  void SetToolTips(std::function<QString(const std::string& item)> toolTip) { toolTip_ = std::move(toolTip); }
  // The items drawn in bold; Clear and AssignRuns empty the set.
  void SetBoldItems(std::unordered_set<std::string> items);
  bool IsBold(const std::string& item) const { return bold_.count(item) != 0; }

  // The widest of the rows first to end - 1, each row's width the sum of
  // advance over its bytes.
  int WidestItem(const std::array<int, 256>& advance, int first, int end) const;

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
  std::function<QString(const std::string&)> toolTip_;
  std::unordered_set<std::string> bold_;
};

class QAction;

class TListBox : public QListView {
  Q_OBJECT
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

 public:
  explicit TListBox(QWidget* parent = nullptr);

  TListBoxModel& Items() { return model_; }
  const TListBoxModel& Items() const { return model_; }
  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

  // The words that the count names, as in "1 valid word", "12 valid words",
  // "no valid words".
  void SetCountNouns(const QString& singular, const QString& plural);
  // How many items the list holds, in words: the tooltip of its empty part
  // and frame, and its accessible description, with the stale note and the
  // remark after it when there are.
  QString CountText() const;
  // A note that the items no longer answer what the window shows (empty:
  // they do). While there is one the items are drawn in the palette's
  // disabled text colour, and the note follows the count and each item's
  // tooltip.
  void SetStaleNote(const QString& note);
  bool IsStale() const { return !staleNote_.isEmpty(); }
  // A line below the count and each item's tooltip (empty: none).
  void SetRemark(const QString& remark);
  // The tooltip of an item: the item whole, however narrow the list, and
  // below it the model's tooltip of the item (its meanings), when it has one.
  QString ItemToolTip(int row) const;
  // The tooltip at a point of the viewport: the item's there, or the count.
  QString ToolTipAt(const QPoint& viewportPos) const;
  // The width, in pixels, of the widest item's text.
  int WidestItemWidth() const { return widest_; }

  // Copy puts the selected item on the clipboard, Copy all every item, one a
  // line (Ctrl+C and Ctrl+Shift+C, and the context menu).
  QAction* CopyAction() const { return copy_; }
  QAction* CopyAllAction() const { return copyAll_; }
  void CopySelected();
  void CopyAll();

 signals:
  // The row of the item that became current by a click or a key, or -1.
  void ItemSelected(int row);
  // The list was filled anew (or emptied): it stands at its top with nothing
  // selected.
  void Refilled();

 protected:
  bool viewportEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ItemsChanged(bool refilled, int first = 0, int last = -1);
  // Measures rows first to last, or every row when last is below first.
  void MeasureWidestItem(int first, int last);
  void UpdateActions();

  TListBoxModel model_;
  int itemHeight_ = 16;
  int widest_ = 0;
  // The count, the stale note and the remark: the list's own tooltip.
  void UpdateDescription();

  QString staleNote_;
  QString remark_;
  QString singular_ = QStringLiteral("item");
  QString plural_ = QStringLiteral("items");
  QAction* copy_ = nullptr;
  QAction* copyAll_ = nullptr;
};
