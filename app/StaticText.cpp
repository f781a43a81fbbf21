#include "StaticText.h"

#include <QMouseEvent>

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {}

void TStaticText::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

// A click is a left press and release both on the text, as with a button.
void TStaticText::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}
