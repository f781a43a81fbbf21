// The toolkit's dialogs and busy cursor in their Qt form: the plain message
// box, the confirmation dialog, the open-file dialog and the override cursor.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <string>

#include "toolkit/Dialogs.h"

class QWidget;

// The title of the program's message boxes.
inline constexpr char kApplicationTitle[] = "Tarnwise";

// A byte string of the toolkit (file names in the file system's encoding) as
// Qt text, and back.
QString FromBytes(const std::string& text);
std::string ToBytes(const QString& text);

// The open-file dialog's filter ("Caption|pattern|Caption|pattern...") as Qt
// name filters. Each filter carries its patterns in Qt's form after the
// caption; the dialog shows the caption alone.
QStringList QtNameFilters(const std::string& filter);

class TQtUserInterface : public TUserInterface {
 public:
  // The window that owns the dialogs; without one they belong to the
  // application as a whole.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const std::string& text) override;
  TModalResult Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind kind) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void SetBusyCursor(bool busy) override;

 private:
  QWidget* Owner() const;

  QPointer<QWidget> owner_;
  int busyDepth_ = 0;
};
