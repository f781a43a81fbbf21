// Starts the window as the program does, on whatever screen the platform
// offers, waits until the window manager has framed it, and prints where it
// stands:
//   window X Y W H available X Y W H ppi P memo-scroll-bar yes|no
// Exits 1 when the framed window does not lie inside the screen's available
// area. Given a file name, also saves a picture of the whole screen there.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

#include "Application.h"
#include "DicFormQt.h"
#include "MainForm.h"
#include "QtUserInterface.h"
#include "UDict/UDict.h"

int main(int argc, char* argv[]) {
  CreateModuleDictionaries();
  TApplication application(argc, argv);
  TQtUserInterface userInterface;
  InstallUserInterface(&userInterface);
  auto* form = new TForm1;
  Form1 = form;
  UseQtDicForm(form);
  userInterface.SetOwner(form);
  form->show();

  int result = 0;
  // The window keeps itself on the screen within 1.5 s of being shown.
  QTimer::singleShot(2500, [&] {
    const QRect outer = form->frameGeometry();
    const QRect available = form->screen()->availableGeometry();
    const bool bar = form->Memo1->verticalScrollBar()->isVisible();
    std::printf("window %d %d %d %d available %d %d %d %d ppi %.1f memo-scroll-bar %s\n", outer.x(), outer.y(),
                outer.width(), outer.height(), available.x(), available.y(), available.width(), available.height(),
                form->PixelsPerInch(), bar ? "yes" : "no");
    if (!available.contains(outer)) result = 1;
    if (argc > 1) form->screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
    QApplication::quit();
  });
  application.exec();
  delete form;
  Form1 = nullptr;
  InstallUserInterface(nullptr);
  return result;
}
