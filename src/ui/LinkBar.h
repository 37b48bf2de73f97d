#pragma once
// The row of link commands under the header (WIZARD, FILTER, SETTINGS, UPDATE, ABOUT,
// HELP, CLEAN DRIVE), laid out left to right, with an underline that follows the
// enabled link under the mouse.

#include <QLabel>
#include <QWidget>
#include <vector>

class QFrame;

namespace dorvane::ui {

class LinkBar final : public QWidget {
    Q_OBJECT
  public:
    explicit LinkBar(QWidget* parent = nullptr);

    // Adds a link and returns its id (its position).
    int AddLink(const QString& text);
    void SetText(int id, const QString& text);
    void SetLinkEnabled(int id, bool enabled);
    void SetLinkVisible(int id, bool visible);
    bool LinkEnabled(int id) const;
    QLabel* Link(int id) const { return links_[static_cast<std::size_t>(id)]; }

  signals:
    void Activated(int id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<QLabel*> links_;
    QFrame* underline_ = nullptr;
};

} // namespace dorvane::ui
