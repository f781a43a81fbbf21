// TStaticText: a one-line text that answers a mouse click.
#pragma once

#include <QLabel>

class TStaticText : public QLabel {
  Q_OBJECT

 public:
  explicit TStaticText(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};
