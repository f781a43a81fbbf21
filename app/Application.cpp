/*
 * Turns an exception caught during event delivery into a modal error box: notify catches it,
 * HandleException extracts its text, and ErrorBoxText finishes the punctuation.
 */
#include "Application.h"

#include <QMessageBox>

#include "QtUserInterface.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kApplicationTitle));
  setDesktopFileName(u"tarnwise"_qs);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    // The failed event counts as handled.
    return true;
  }
}

std::string TApplication::ErrorBoxText(const std::string& message) {
  // "Not found" gains a stop, as does a final "?" (63 against 46), while "!" (33) does not. The
  // unsigned casts make accented bytes compare above "." even where char is signed.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + '.';
  return message;
}

void TApplication::HandleException(const std::exception_ptr& error) {
  std::string message;
  try {
    // An exception_ptr can't be inspected directly, so it is rethrown to reach what().
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), FromBytes(ErrorBoxText(message)),
                  QMessageBox::Ok,
                  QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow());
  box.setObjectName(u"ErrorBox"_qs);
  box.setTextFormat(Qt::PlainText);  // the message may hold a file name, shown as it stands
  box.exec();
}
