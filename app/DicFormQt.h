// The hidden form of the dictionary module in its Qt form: a widget that is
// never shown, a child of the main window and destroyed with it. Its
// open-file dialog is shown by the window's Qt user interface.
#pragma once

#include <QWidget>

#include "UDict/UDict.h"

class TDicFormQt : public QWidget, public TDicForm {
  Q_OBJECT

 public:
  // The form belongs to owner; a null owner leaves it to live on its own.
  explicit TDicFormQt(QWidget* owner);
  // Empties DicForm.
  ~TDicFormQt() override;

 protected:
  // The toolkit asks whether the form may close.
  void closeEvent(QCloseEvent* event) override;
};

// Makes EnsureDicForm create the form as a child of owner, the main window.
void UseQtDicForm(QWidget* owner);
