// TSpinEdit: an edit that holds a whole number between a minimum and a
// maximum, with arrow buttons beside it. Its value is whatever its text
// spells; the text is held within the bounds only when the edit loses the
// focus or is stepped, so a user may type anything in between.
#pragma once

#include <QAbstractSpinBox>
#include <optional>

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
  Q_PROPERTY(int Value READ Value WRITE setValue)

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int MinValue() const { return minValue_; }
  void setMinValue(int value) { minValue_ = value; }
  int MaxValue() const { return maxValue_; }
  void setMaxValue(int value) { maxValue_ = value; }
  int Increment() const { return increment_; }
  void setIncrement(int value) { increment_ = value; }

  // The integer that the text spells, or the minimum when it spells none.
  int Value() const;
  // Writes the value, held within the bounds, as the text.
  void setValue(int value);

  // The integer that text spells (decimal digits after an optional sign,
  // within 32 bits), if any.
  static std::optional<int> ParseInteger(const QString& text);

  // Replaces a text whose value lies outside the bounds by the nearer bound,
  // as leaving the edit does; a text that spells no integer stays.
  void HoldWithinBounds();

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  // Enter or Return was pressed, after the text was held within the bounds.
  void EnterPressed();

 protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Refuses a key; the tests count the refusals.
  virtual void Beep();

 private:
  int Clamp(long long value) const;

  int minValue_ = 0;
  int maxValue_ = 100;
  int increment_ = 1;
};
