#include "UDict/DicFormQt.h"

#include <QCloseEvent>

#include "MainForm.h"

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

void UseQtDicForm() {
  // The main window owns the form and destroys it with itself.
  SetDicFormFactory([]() -> TDicForm* { return new TDicFormQt(Form1); });
}
