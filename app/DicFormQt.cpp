#include "DicFormQt.h"

#include <QCloseEvent>
#include <QPointer>

TDicFormQt::TDicFormQt(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("DicForm"));
  // Hidden for good: showing the owner does not show it.
  setVisible(false);
}

TDicFormQt::~TDicFormQt() {
  if (DicForm == this) DicForm = nullptr;
}

void TDicFormQt::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(this, canClose);
  event->setAccepted(canClose);
}

void UseQtDicForm(QWidget* owner) {
  // The owner destroys the form with itself; a form asked for after that
  // lives on its own.
  SetDicFormFactory([owner = QPointer<QWidget>(owner)]() -> TDicForm* { return new TDicFormQt(owner.data()); });
}
