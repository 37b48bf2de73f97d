// The desktop program's tests: QTest classes run one after the other, or the one named
// by the first argument (ctest runs each on its own).

#include <QApplication>
#include <QTest>
#include <cstring>
#include <functional>
#include <vector>

#include "ui_tests.h"

// Runs the desktop program's QTest classes and returns the number of failed tests. The arguments
// "Screenshots <dir>" only take the window and dialog screenshots into that folder. Otherwise a
// first argument that names a class runs just that class, and every other argument is passed on to
// QTest.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "Screenshots") == 0)
        return dorvane::ui::test::TakeScreenshots(QString::fromLocal8Bit(argv[2])) +
               dorvane::ui::test::TakeDialogScreenshots(QString::fromLocal8Bit(argv[2]));
    struct Entry {
        const char* name;
        std::function<QObject*()> make;
    };
    const std::vector<Entry> classes = {
        {"DialogsTest", [] { return dorvane::ui::test::MakeDialogsTest(); }},
        {"RemovalTest", [] { return dorvane::ui::test::MakeRemovalTest(); }},
        {"RulesTest", [] { return dorvane::ui::test::MakeRulesTest(); }},
        {"StartupTest", [] { return dorvane::ui::test::MakeStartupTest(); }},
        {"WindowTest", [] { return dorvane::ui::test::MakeWindowTest(); }},
        {"UpdatesTest", [] { return dorvane::ui::test::MakeUpdatesTest(); }},
    };
    // A first argument starting with '-' is a QTest option, so every class runs. For example,
    // "RulesTest -v2" runs only RulesTest, with the arguments argv[0] and -v2.
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    QStringList rest;
    rest << QString::fromLocal8Bit(argv[0]);
    for (int i = only ? 2 : 1; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);
    int failed = 0;
    for (const Entry& e : classes) {
        if (only && std::strcmp(only, e.name) != 0) continue;
        QObject* test = e.make();
        // qExec's failure counts add up across classes. A name that matches no entry runs nothing
        // and returns 0.
        failed += QTest::qExec(test, rest);
        delete test;
    }
    return failed;
}
