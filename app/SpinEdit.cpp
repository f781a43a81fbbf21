#include "SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <algorithm>
#include <limits>

namespace {

// Holding an arrow button down repeats the step after 400 ms, then every
// 100 ms.
class TSpinRepeatStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    switch (hint) {
      case SH_SpinBox_ClickAutoRepeatThreshold: return 400;
      case SH_SpinBox_ClickAutoRepeatRate: return 100;
      case SH_SpinBox_SelectOnStep: return 1;
      default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
  }
};

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // The proxy follows the application's style; the widget owns it.
  auto* style = new TSpinRepeatStyle;
  style->setParent(this);
  setStyle(style);
}

std::optional<int> TSpinEdit::ParseInteger(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

int TSpinEdit::Value() const { return ParseInteger(text()).value_or(minValue_); }

int TSpinEdit::Clamp(long long value) const {
  return static_cast<int>(std::clamp<long long>(value, minValue_, std::max(minValue_, maxValue_)));
}

void TSpinEdit::setValue(int value) { lineEdit()->setText(QString::number(Clamp(value))); }

void TSpinEdit::stepBy(int steps) {
  const long long next = static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_;
  setValue(Clamp(next));
  if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this)) selectAll();
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
  // Any text may stand in the edit: pasting puts in whatever was copied.
  return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  // Both arrows always work; a step at a bound leaves the bound.
  return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::HoldWithinBounds() {
  if (const auto value = ParseInteger(text()); value && (*value < minValue_ || *value > maxValue_)) setValue(*value);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  HoldWithinBounds();
  QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: QAbstractSpinBox::keyPressEvent(event); return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Only the arrows step.
      event->ignore();
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      // Enter acts, as the window's default action, on the value held
      // within the bounds; it types nothing.
      HoldWithinBounds();
      event->accept();
      emit EnterPressed();
      return;
    case Qt::Key_Delete: QAbstractSpinBox::keyPressEvent(event); return;
    default: break;
  }
  // Control keys: a key with Ctrl (Ctrl+V pastes, Ctrl+A selects all) stands
  // for a control character, whatever text the platform gives it.
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
    QAbstractSpinBox::keyPressEvent(event);
    return;
  }
  const QString typed = event->text();
  const QString decimal = locale().decimalPoint();
  bool accepted = true;
  for (const QChar c : typed) {
    const char16_t u = c.unicode();
    const bool control = u < 0x20 || u == 0x7f;
    if (control || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || decimal.contains(c)) continue;
    accepted = false;
    break;
  }
  if (!accepted) {
    Beep();
    event->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::Beep() { QApplication::beep(); }
