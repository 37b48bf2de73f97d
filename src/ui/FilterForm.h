#pragma once
// The filter dialog: name part, date range, size limit and the two hide boxes over the
// window's filter. Made on first use and kept; refilled from the filter on every show.

#include <QDialog>
#include <QPixmap>

#include "app/FilterFormRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class Ttool;

class T_filterForm final : public QDialog {
    Q_OBJECT
  public:
    T_filterForm(Ttool& window, Session& session);

    // Fills the controls from the window's filter, places the dialog by the window and
    // runs it modally; the dialog's result.
    int ShowFilter();

    void SetFilter();   // "Set Filter"
    void ClearFilter(); // "Clear Filter"

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SetCaptions();
    void LoadControls();
    void ShowControls(const FilterFormState& s);
    void EnableControls();
    FilterFormState ReadControls() const;
    void DateEdited(QLineEdit* edit);
    void DateLeft(QLineEdit* edit, double& lastGood);

    Ttool& window_;
    Session& session_;
    QPixmap background_;
    double lastFrom_ = 0;
    double lastTo_ = 0;

    QCheckBox* nameBox_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* dateBox_ = nullptr;
    QComboBox* dateKind_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* to_ = nullptr;
    QLineEdit* fromDate_ = nullptr;
    QLineEdit* toDate_ = nullptr;
    QCheckBox* sizeBox_ = nullptr;
    QComboBox* sizeMode_ = nullptr;
    QSpinBox* size_ = nullptr;
    QLabel* kb_ = nullptr;
    QCheckBox* overwritten_ = nullptr;
    QCheckBox* temporary_ = nullptr;
    QCheckBox* damaged_ = nullptr;
    QPushButton* set_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* clear_ = nullptr;
};

} // namespace dorvane::ui
