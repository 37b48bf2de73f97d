#pragma once
// The desktop program's application object: an exception that escapes an event handler is
// caught here, at the event loop's boundary, and handed on after the event, so the window
// stays and the exception is reported instead of ending the program.

#include <QApplication>
#include <functional>
#include <string>

namespace dorvane::ui {

class GuardedApplication final : public QApplication {
    Q_OBJECT
  public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Called from the event loop with the exception's type and text.
    std::function<void(const std::string&)> onException;
};

} // namespace dorvane::ui
