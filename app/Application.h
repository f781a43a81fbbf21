// TApplication: the application object, with the program's top-level
// handler. An exception that escapes an event handler is shown in an error
// message box and the program carries on; none crosses Qt's event loop.
#pragma once

#include <QApplication>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The top-level handler: shows the exception's message in an error message
  // box (OK, the program's title), with a full stop added when the message's
  // last character sorts after ".".
  static void HandleException(const std::exception_ptr& error);
  // The message as the error box shows it.
  static std::string ErrorBoxText(const std::string& message);
};

// Runs handler, sending whatever it throws to the top-level handler before it
// can unwind through Qt's own code. Every click handler is connected through
// this. The signal's arguments are passed on when the handler takes them.
template <class F>
auto Guarded(F handler) {
  return [handler = std::move(handler)](auto&&... args) {
    try {
      if constexpr (std::is_invocable_v<const F&, decltype(args)...>) handler(std::forward<decltype(args)>(args)...);
      else handler();
    } catch (...) {
      TApplication::HandleException(std::current_exception());
    }
  };
}
