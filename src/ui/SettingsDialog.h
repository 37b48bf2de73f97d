#pragma once
// The settings dialog: the stored options on three pages (General, DeepScan,
// SmartScan), filled from the store every time it is shown and written back whole on OK.

#include <QDialog>
#include <array>
#include <functional>

#include "app/SettingsRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QSlider;
class QStyle;
class QTabWidget;

namespace dorvane {
class Session;
class SettingsStore;
} // namespace dorvane

namespace dorvane::ui {

class TfmSettings final : public QDialog {
    Q_OBJECT
  public:
    // busy: a scan or recovery runs, so OK must not change the settings under it.
    TfmSettings(Session& session, const SettingsStore& store, QWidget* mainWindow,
                std::function<bool()> busy = {});

    // Reloads the settings from the store, fills the controls, centres the dialog over
    // the main window and shows it (not modal).
    void ShowSettings();
    QTabWidget* Pages() const { return tabs_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCheckBox* Box(QWidget* parent, const char* name, int message, int hint = 0);
    QWidget* BuildGeneral();
    QWidget* BuildDeepScan();
    QWidget* BuildSmartScan();
    void Fill();
    void ShowScanMode();
    void ShowTypeBoxes();
    void Ok();

    Session& session_;
    const SettingsStore& store_;
    QWidget* mainWindow_;
    std::function<bool()> busy_;
    QStyle* hintStyle_ = nullptr;
    ScanModeBoxes mode_;
    SmartTypeBoxes types_{0};

    QTabWidget* tabs_ = nullptr;
    QCheckBox* update_ = nullptr;
    QComboBox* period_ = nullptr;
    QCheckBox* log_ = nullptr;
    QCheckBox* disablePopup_ = nullptr;
    QCheckBox* wizard_ = nullptr;
    QCheckBox* keepFolders_ = nullptr;
    QCheckBox* timestamps_ = nullptr;
    QCheckBox* optimizeFat_ = nullptr;
    QCheckBox* checkType_ = nullptr;
    QCheckBox* zeroSized_ = nullptr;
    QCheckBox* efs_ = nullptr;
    QComboBox* drive_ = nullptr;
    QLabel* test_ = nullptr;
    QCheckBox* deep_ = nullptr;
    QGroupBox* tuneGroup_ = nullptr;
    QSlider* tune_ = nullptr;
    QCheckBox* raw_ = nullptr;
    QCheckBox* detectExisting_ = nullptr;
    QCheckBox* smart_ = nullptr;
    QCheckBox* smartExisting_ = nullptr;
    QScrollArea* typeList_ = nullptr;
    QCheckBox* all_ = nullptr;
    std::array<QCheckBox*, 5> category_{};
    std::array<QCheckBox*, 5> summary_{};
    std::array<QCheckBox*, kLastTypeBit + 1> type_{};
    QLabel* scanMode_ = nullptr;
};

} // namespace dorvane::ui
