#pragma once
#include <QObject>
#include <QString>

namespace dorvane::ui::test {
QObject* MakeDialogsTest();
QObject* MakeRemovalTest();
QObject* MakeRulesTest();
QObject* MakeStartupTest();
QObject* MakeWindowTest();
QObject* MakeUpdatesTest();
// Pictures of the main window after a scan of the demo image, for the README.
int TakeScreenshots(const QString& folder);
// Pictures of every dialog.
int TakeDialogScreenshots(const QString& folder);
} // namespace dorvane::ui::test
