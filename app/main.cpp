// Start-up: the dictionary module has created Dic1 and then Dic2 while the
// program's modules initialised; then the application object, the main
// window, and the event loop until that window closes. Nothing is asked,
// saved or freed at the end.
#include <QIcon>
#include <memory>

#include "Application.h"
#include "MainForm.h"
#include "QtUserInterface.h"
#include "UDict/DicFormQt.h"
#include "UDict/UDict.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  application.setWindowIcon(QIcon(QStringLiteral(":/tarnwise-64.png")));
  TQtUserInterface userInterface;
  InstallUserInterface(&userInterface);
  UseQtDicForm();

  auto window = std::make_unique<TForm1>();
  Form1 = window.get();
  userInterface.SetOwner(window.get());
  window->show();
  const int result = application.exec();

  window.reset();
  Form1 = nullptr;
  InstallUserInterface(nullptr);
  return result;
}
