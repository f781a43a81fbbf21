// Start-up: Dic1 and then Dic2, the application object, the main window
// (which owns the dictionary module's hidden form), and the event loop until
// that window closes. Nothing is asked, saved or freed at the end.
#include <QIcon>
#include <memory>

#include "Application.h"
#include "DicFormQt.h"
#include "MainForm.h"
#include "QtUserInterface.h"
#include "UDict/UDict.h"

int main(int argc, char* argv[]) {
  CreateModuleDictionaries();
  TApplication application(argc, argv);
  application.setWindowIcon(QIcon(QStringLiteral(":/tarnwise-64.png")));
  TQtUserInterface userInterface;
  InstallUserInterface(&userInterface);

  auto window = std::make_unique<TForm1>();
  Form1 = window.get();
  UseQtDicForm(window.get());
  userInterface.SetOwner(window.get());
  window->show();
  const int result = application.exec();

  window.reset();
  Form1 = nullptr;
  InstallUserInterface(nullptr);
  return result;
}
