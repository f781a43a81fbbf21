// TPuzzleMemo: the puzzle memo, a plain-text memo that takes pasted and
// dropped text in one insertion, so that a book-length passage pastes
// without being built twice.
#pragma once

#include <QPlainTextEdit>

class TPuzzleMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TPuzzleMemo(QWidget* parent = nullptr);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};
