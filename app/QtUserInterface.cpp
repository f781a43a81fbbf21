/*
 * Puts the toolkit's message, question and open-file dialogs and its busy cursor on screen with Qt
 * widgets. Toolkit strings pass through FromBytes on the way in, and a chosen file name goes back
 * through ToBytes. Each dialog is modal, takes its parent from Owner(), and returns only once it
 * is closed.
 */
#include "QtUserInterface.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

QString FromBytes(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

std::string ToBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = FromBytes(filter).split(u'|');
  QStringList filters;
  // Captions and patterns come in pairs, and a last caption without a pattern is dropped.
  // "Text|*.txt; *.dat|All|*.*" gives "Text (*.txt *.dat)" and "All (*)"; an empty filter splits
  // into one empty part and gives no filters.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      // "*.*" means any file, also one whose name has no full stop.
      if (pattern == u"*.*") pattern = u"*"_qs;
      if (!pattern.isEmpty()) patterns << pattern;
    }
    if (patterns.isEmpty()) patterns << u"*"_qs;
    filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

QWidget* TQtUserInterface::Owner() const {
  // A dialog opened while another is up belongs to that one, not to the window beneath it. owner_
  // is a QPointer, so it reads as null once the window is destroyed.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return owner_.data();
}

void TQtUserInterface::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), FromBytes(text), QMessageBox::Ok,
                  Owner());
  // Messages carry file names, which are shown as they stand, never as
  // markup (a name could hold a link).
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

// The question kind is not used: each question has the same icon and Yes as its default.
TModalResult TQtUserInterface::Confirm(const std::string& text, TConfirmButtons buttons, TQuestionKind) {
  const bool withCancel = buttons == TConfirmButtons::YesNoCancel;
  const QMessageBox::StandardButtons shown =
      withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(QMessageBox::Question, u"Confirm"_qs, FromBytes(text), shown, Owner());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape, or closing the dialog, gives the escape button's answer.
  box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == box.button(QMessageBox::Yes)) return TModalResult::Yes;
  if (clicked == box.button(QMessageBox::No)) return TModalResult::No;
  // Reached when neither Yes nor No was clicked; without a Cancel button the answer is then No, so
  // callers that offered two answers get one of them.
  return withCancel ? TModalResult::Cancel : TModalResult::No;
}

bool TQtUserInterface::ExecuteOpenDialog(TOpenDialog& dialog) {
  QFileDialog box(Owner(), FromBytes(dialog.Title));
  box.setObjectName(u"OpenDialog1"_qs);
  // Qt's own dialog everywhere, so that the filters, the default suffix and
  // a name that does not exist yet behave alike on every desktop.
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setOption(QFileDialog::HideNameFilterDetails);
  box.setAcceptMode(QFileDialog::AcceptOpen);
  box.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    box.setNameFilters(filters);
    box.selectNameFilter(filters.first());
  }
  box.setDefaultSuffix(FromBytes(dialog.DefaultExt));
  // The directory is set before the file, so a FileName with a full path can still lead to its own
  // folder.
  if (!dialog.InitialDir.empty()) box.setDirectory(FromBytes(dialog.InitialDir));
  if (!dialog.FileName.empty()) box.selectFile(FromBytes(dialog.FileName));
  // A dialog that is cancelled leaves dialog.FileName as the caller set it.
  if (box.exec() != QDialog::Accepted) return false;
  const QStringList chosen = box.selectedFiles();
  if (chosen.isEmpty()) return false;
  dialog.FileName = ToBytes(chosen.first());
  return true;
}

void TQtUserInterface::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so two calls with true need two with false. The count
    // keeps a surplus false from removing a cursor that was set elsewhere.
    ++busyDepth_;
  } else if (busyDepth_ > 0) {
    QApplication::restoreOverrideCursor();
    --busyDepth_;
  }
}
