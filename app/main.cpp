// Start-up: Dic1 and then Dic2, the application object, the main window
// (which owns the dictionary module's hidden form), and the event loop until
// that window closes. Nothing is asked, saved or freed at the end.
//
// --help and --version print and end before any window is made; a window
// that cannot be opened (no display) is said in one line, exit status 1.
#include <QIcon>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "DicFormQt.h"
#include "MainForm.h"
#include "QtUserInterface.h"
#include "UDict/UDict.h"

namespace {

const char kUsage[] =
    "Usage: tarnwise [--help] [--version] [Qt options]\n"
    "Opens the window that finds words hidden backwards in a passage.\n"
    "\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Qt's own options are taken as every Qt program takes them, such as\n"
    "-platform NAME and -style NAME. tarnwise-cli(1) does the same work on\n"
    "the command line; tarnwise(1) describes the window.\n";

// What Qt says while the application object is made, held back: a platform
// that cannot be opened ends in a fatal message, and only our one line is
// shown for it. Otherwise the held messages are passed on as they came.
struct THeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
struct TStartMessages {
  QtMessageHandler previous = nullptr;
  std::vector<THeldMessage> held;
};
TStartMessages startMessages;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    startMessages.held.push_back({type, context.category ? context.category : "", message});
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland))
    std::fputs("tarnwise: cannot open the window: no display (DISPLAY is not set)\n", stderr);
  else
    std::fprintf(stderr, "tarnwise: cannot open the window on display %s\n", display && *display ? display : wayland);
  std::fflush(stderr);
  std::_Exit(1);
}

void PassOnStartMessages() {
  qInstallMessageHandler(startMessages.previous);
  for (const THeldMessage& held : startMessages.held) {
    const QMessageLogContext context(nullptr, 0, nullptr, held.category.empty() ? nullptr : held.category.c_str());
    qt_message_output(held.type, context, held.text);
  }
  startMessages.held.clear();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Only the program's own two options are looked at here; the rest is Qt's.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tarnwise %s\n", TARNWISE_VERSION);
      return 0;
    }
  }

  CreateModuleDictionaries();
  startMessages.previous = qInstallMessageHandler(HoldStartMessage);
  TApplication application(argc, argv);
  PassOnStartMessages();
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
