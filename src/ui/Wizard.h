#pragma once
// The scan wizard: a few questions about the lost files turned into scan settings, a
// best and a good scan mode to choose from, and the drives to scan. Finishing saves the
// settings; the caller starts the scan.

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "app/WizardRules.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane {
class Session;
class SettingsStore;
} // namespace dorvane

namespace dorvane::ui {

class TfmWizard final : public QDialog {
    Q_OBJECT
  public:
    // folders: the queued folders the program was started for (none: an ordinary run).
    // onDrivesChanged: the main window shows the drives' checks again.
    TfmWizard(Session& session, const SettingsStore& store, QWidget* mainWindow,
              std::vector<std::string> folders, std::function<void()> onDrivesChanged = {});

    // Centres the wizard and runs it modally; true when the user finished it.
    bool Run();

    WizardPage Page() const { return page_; }
    WizardAnswers Answers() const;
    WizardChoices Choices() const { return choices_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }
    QTreeWidget* DriveTree() const { return drives_; }

    void GoNext();
    void GoBack();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* Question(int message, QWidget*& page);
    QWidget* BuildWelcome(QWidget*& page);
    QRadioButton* Choice(QWidget* page, QButtonGroup* group, const char* name, int message, int id);
    void BuildPages();
    void ShowPage(WizardPage page);
    void UpdateButtons();
    void FillFinish();
    void DriveClicked(QTreeWidgetItem* item);
    void Finish();

    Session& session_;
    const SettingsStore& store_;
    QWidget* mainWindow_;
    std::vector<std::string> folders_;
    std::function<void()> onDrivesChanged_;
    WizardPage page_ = WizardPage::Welcome;
    WizardChoices choices_;

    QLabel* header_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, 7> pages_{};
    QCheckBox* dontShow_ = nullptr;
    QButtonGroup* reason_ = nullptr;
    QButtonGroup* format_ = nullptr;
    QButtonGroup* data_ = nullptr;
    QButtonGroup* performance_ = nullptr;
    QButtonGroup* choice_ = nullptr;
    std::array<QLabel*, 3> perfLabels_{};
    QTreeWidget* drives_ = nullptr;
    QListWidget* folderList_ = nullptr;
    QRadioButton* best_ = nullptr;
    QRadioButton* good_ = nullptr;
    QLabel* bestText_ = nullptr;
    QLabel* goodText_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace dorvane::ui
