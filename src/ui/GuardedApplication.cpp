/*
 * Wraps Qt's event delivery in a try block and turns any exception that escapes a handler into one
 * string holding its demangled type and its text.
 */
#include "ui/GuardedApplication.h"

#include <QTimer>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace dorvane::ui {

namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    std::string what;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        what = TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        what = "unknown exception";
    }
    // The report is deferred with a zero timer so the callback runs after this delivery has
    // unwound; the event itself counts as unhandled.
    if (onException) QTimer::singleShot(0, this, [this, what] { onException(what); });
    return false;
}

} // namespace dorvane::ui
