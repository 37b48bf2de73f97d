/*
 * Builds and runs the main window. It holds a header with the two step buttons, a link bar, a
 * toolbox of drive, type and folder trees, the file list with target-folder and total rows, and a
 * stack holding either the status log or the preview. The constructor ties the shared Session to
 * this window: the window becomes the session's view, scans pump the Qt event loop through
 * processMessages, and catalogue select-all changes come back as codes. The destructor clears all
 * three before the children are destroyed. RefreshCaptions fills every caption in one pass, partly
 * from message ids stored on the actions, and settings move between the session and the settings
 * store.
 */
#include "ui/Ttool.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Analysers.h"
#include "app/Session.h"
#include "app/UserDirs.h"
#include "base/MessageIds.h"
#include "ui/Artwork.h"
#include "ui/BrowseTrees.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/LinkBar.h"
#include "ui/ListColumns.h"
#include "ui/PreviewPane.h"
#include "ui/StatusPanel.h"
#include "ui/StepButton.h"
#include "ui/StepButtonState.h"

namespace dorvane::ui {

namespace {

// Period of the timer that drives Tick.
constexpr int kTickMs = 100;
constexpr int kMinimumWidth = 860;

// A store passed in the options wins; otherwise a per-user store is built with the edition code
// from the texts.
SettingsStore StoreFor(const TtoolOptions& o, const Session& s) {
    if (o.store) return *o.store;
    return SettingsStore::ForUser(UserEnvironment::FromProcess(), s.Msg(msg::EditionCode));
}

// The header strip: a dark gradient behind the logo and the step buttons.
class HeaderStrip final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Vertical gradient over the strip's full height, from the top colour to the bottom one.
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        QLinearGradient grad(0, 0, 0, height());
        grad.setColorAt(0, art::kHeaderTop);
        grad.setColorAt(1, art::kHeaderBottom);
        g.fillRect(rect(), grad);
    }
};

// Font and white colour for the header labels; the caller sets the text.
QLabel* WhiteLabel(QWidget* parent, int pixelSize, bool bold) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

} // namespace

// The initialisers depend on one another: store_ reads options_, the web addresses come from
// store_'s file, and preview_ uses methods_. C++ runs member initialisers in declaration order, so
// the header must declare each member before the members that use it.
Ttool::Ttool(Session& session, TtoolOptions options, QWidget* parent)
    : QMainWindow(parent), session_(session), options_(std::move(options)),
      store_(StoreFor(options_, session)), addresses_(LoadWebAddresses(store_.File())),
      readers_(DefaultReaders()), driver_(session, *this, DefaultAnalysers()),
      preview_(methods_, session.texts), classifier_(typeTable_) {
    RegisterStandardMethods(methods_, QtThumbnails());
    // Preview failures are logged as errors, and an empty message becomes the unknown-exception
    // text.
    preview_.onFailure = [this](const std::string& what) {
        session_.Log(
            session_.Msg(msg::ErrorWithText, what.empty() ? session_.Msg(msg::UnknownException) : what),
            LogKind::Error);
    };
    methods_.SetAdminMode(options_.admin);
    // The admin flag from the options overrides the settings here. LoadSettings puts it back again
    // after loading.
    session_.settings.adminMode = options_.admin;
    typeTable_.LoadFromTexts(session_.texts);
    dialogAsker_ = std::make_unique<DialogAsker>(this);
    // asker_ points at the owned dialog asker until SetAsker supplies another.
    asker_ = dialogAsker_.get();

    setWindowIcon(art::ProgramIcon());
    auto* central = new QWidget(this);
    // No margins or spacing: the header, links and split sit edge to edge.
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(BuildHeader());
    links_ = new LinkBar(central);
    // One empty link per index up to kLinkCleanDrive; RefreshCaptions fills their texts by the
    // same indexes.
    for (int i = 0; i <= kLinkCleanDrive; ++i)
        links_->AddLink(QString());
    connect(links_, &LinkBar::Activated, this, &Ttool::LinkActivated);
    col->addWidget(links_);

    auto* split = new QSplitter(Qt::Horizontal, central);
    split->addWidget(BuildNavigation());
    split->addWidget(BuildFilePanel());
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Initial widths are 260 and 900 pixels; extra width goes to the file panel only.
    split->setSizes({260, 900});
    col->addWidget(split, 1);
    setCentralWidget(central);
    BuildMenus();
    BuildTray();

    // The session reports to this window from now on; scans pump its events.
    session_.SetView(static_cast<ScanView*>(this));
    // Scans call this to keep the window responsive. It runs pending events re-entrantly, so other
    // handlers can run in the middle of a scan.
    session_.processMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    // Selection steps run on this thread: the box follows at once.
    session_.catalogue.onSelectAllChanged = [this](bool all) { HandleCode(kCodeSelectAllBox, all ? 1 : 0); };

    // Recovery starts disabled and scanning enabled.
    recoverButton_->SetState(kStepDisabled);
    scanButton_->SetState(kStepNormal);
    // Settings load before the column widths, target box and captions use them.
    LoadSettings();
    list_->SetupColumns(session_.settings.nameColumnWidth, session_.settings.pathColumnWidth);
    RefreshCaptions();
    BuildDriveTree(true);
    setMinimumWidth(kMinimumWidth);
    resize(1180, 760);

    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &Ttool::Tick);
    tick_.start();
    PostCode(kCodeStarted);
}

Ttool::~Ttool() {
    // The base class still destroys the children, which send signals meanwhile (the list
    // losing the focus): this window, half gone by then, no longer hears them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Preview work stops before the session hooks below are cleared.
    CancelPreview();
    // The hooks and the view are cleared, so the session no longer calls into this window.
    session_.processMessages = nullptr;
    session_.catalogue.onSelectAllChanged = nullptr;
    session_.SetView(nullptr);
    // Hidden explicitly so the icon leaves the tray at once.
    if (tray_) tray_->hide();
}

QString Ttool::T(int message, std::string_view arg) const {
    // Looks up a message with an optional argument and converts it to QString.
    return QString::fromStdString(session_.Msg(message, arg));
}

void Ttool::SetAsker(Asker* asker) {
    // Passing null restores the built-in dialog asker.
    asker_ = asker ? asker : dialogAsker_.get();
}

QWidget* Ttool::BuildHeader() {
    auto* header = new HeaderStrip(this);
    header->setFixedHeight(74);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* logo = WhiteLabel(header, 26, true);
    logo->setText(QString::fromStdString(session_.texts.ProductName()));
    auto* logoIcon = new QLabel(header);
    logoIcon->setPixmap(art::ProgramIcon().pixmap(40, 40));
    buildLabel_ = WhiteLabel(header, 11, false);
    // Product name above the build label, beside the 40-pixel icon; the stretch pushes the step
    // labels and buttons to the right.
    auto* logoCol = new QVBoxLayout;
    logoCol->setSpacing(0);
    logoCol->addWidget(logo);
    logoCol->addWidget(buildLabel_);
    row->addWidget(logoIcon);
    row->addLayout(logoCol);
    row->addStretch(1);
    step1_ = WhiteLabel(header, 14, true);
    scanButton_ = new StepButton(header);
    step2_ = WhiteLabel(header, 14, true);
    recoverButton_ = new StepButton(header);
    row->addWidget(step1_);
    row->addWidget(scanButton_);
    row->addSpacing(18);
    row->addWidget(step2_);
    row->addWidget(recoverButton_);
    connect(scanButton_, &StepButton::Clicked, this, &Ttool::StartScan);
    connect(recoverButton_, &StepButton::Clicked, this, &Ttool::StartRecovery);
    return header;
}

QWidget* Ttool::BuildNavigation() {
    nav_ = new QToolBox(this);
    nav_->setMinimumWidth(220);
    driveTree_ = new QTreeWidget(nav_);
    typeTree_ = new QTreeWidget(nav_);
    folderTree_ = new QTreeWidget(nav_);
    // The three trees look the same, and their context menus are built from the actions BuildMenus
    // adds.
    for (QTreeWidget* t : {driveTree_, typeTree_, folderTree_}) {
        t->setHeaderHidden(true);
        t->setContextMenuPolicy(Qt::ActionsContextMenu);
        t->setUniformRowHeights(true);
    }
    nav_->addItem(driveTree_, QString());
    nav_->addItem(typeTree_, QString());
    nav_->addItem(folderTree_, QString());
    connect(driveTree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { DriveNodeClicked(item); });
    connect(folderTree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { FolderNodeChosen(item); });
    connect(typeTree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { TypeNodeChosen(item); });
    // Switching toolbox page makes the folder tree's first top node current, when there is one,
    // and so runs FolderNodeChosen.
    connect(nav_, &QToolBox::currentChanged, this, [this] {
        if (folderTree_->topLevelItemCount() > 0) folderTree_->setCurrentItem(folderTree_->topLevelItem(0));
    });
    return nav_;
}

QWidget* Ttool::BuildFilePanel() {
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(split);
    auto* col = new QVBoxLayout(top);
    col->setContentsMargins(4, 4, 4, 2);
    list_ = new FileListView(top);
    model_ = new FileListModel(session_.catalogue, session_.texts, list_);
    list_->setModel(model_);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    col->addWidget(list_, 1);
    connect(list_, &FileListView::CheckClicked, this, &Ttool::CheckClicked);
    // The header check box selects or clears every file, then all rows and the total are
    // refreshed.
    connect(list_, &FileListView::SelectAllClicked, this, [this](bool checked) {
        session_.catalogue.SelectAll(checked);
        model_->AllRowsChanged();
        UpdateTotal();
    });
    connect(list_, &FileListView::SortRequested, this, &Ttool::SortList);
    connect(list_, &FileListView::NameColumnsResized, this, [this](int name, int path) {
        session_.settings.nameColumnWidth = name;
        session_.settings.pathColumnWidth = path;
        SaveSettings();
    });
    // Remembers the focused row as the list loses focus, then clears the selection.
    connect(list_, &FileListView::FocusLeft, this, [this](std::optional<int> row) {
        lastFocused_ = row;
        list_->selectionModel()->clearSelection();
    });
    // Connected only after setModel, which creates the selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Ttool::SelectionChanged);

    recoverTo_ = new QLabel(top);
    col->addWidget(recoverTo_);
    auto* targetRow = new QHBoxLayout;
    targetBox_ = new QLineEdit(top);
    browse_ = new QToolButton(top);
    browse_->setText(QStringLiteral("…"));
    open_ = new QPushButton(top);
    targetRow->addWidget(targetBox_, 1);
    targetRow->addWidget(browse_);
    targetRow->addWidget(open_);
    col->addLayout(targetRow);
    // Target rules apply when editing ends, on Return or when the box loses focus.
    connect(targetBox_, &QLineEdit::editingFinished, this, &Ttool::ApplyTargetRules);
    connect(browse_, &QToolButton::clicked, this, &Ttool::BrowseTarget);
    connect(open_, &QPushButton::clicked, this, &Ttool::OpenTarget);
    auto* totalRow = new QHBoxLayout;
    total_ = new QLabel(top);
    total_->setTextFormat(Qt::RichText);
    hexBox_ = new QCheckBox(top);
    totalRow->addWidget(total_, 1);
    totalRow->addWidget(hexBox_);
    col->addLayout(totalRow);
    connect(hexBox_, &QCheckBox::clicked, this, &Ttool::HexToggled);

    // Status panel at index 0 and preview pane at index 1; the stack shows one at a time.
    bottom_ = new QStackedWidget(split);
    status_ = new StatusPanel(bottom_);
    previewPane_ = new PreviewPane(bottom_);
    bottom_->addWidget(status_);
    bottom_->addWidget(previewPane_);
    // Stop only raises the session's flag; the running work has to notice it.
    connect(status_, &StatusPanel::StopClicked, this, [this] { session_.stopRequest = true; });
    connect(previewPane_, &PreviewPane::Resized, this, [this] {
        // After a resize, the focused row is previewed again at the new size with the current hex
        // setting.
        if (PreviewShown())
            if (const auto row = list_->FocusedRow()) PreviewRow(*row, hexBox_->isChecked());
    });
    split->addWidget(top);
    split->addWidget(bottom_);
    // New vertical space is shared 3 to 2 between the list area and the bottom stack.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

void Ttool::BuildMenus() {
    // Each action keeps its message id in data(). RefreshCaptions turns the id of every
    // non-separator action into its text, so the menus have no captions until then.
    auto add = [this](QWidget* w, int message, auto slot) {
        auto* a = new QAction(w);
        a->setData(message);
        connect(a, &QAction::triggered, this, slot);
        w->addAction(a);
        return a;
    };
    add(driveTree_, msg::SelectAllDrives, [this] { SetAllDrives(1); });
    add(driveTree_, msg::UnselectAllDrives, [this] { SetAllDrives(0); });
    add(driveTree_, msg::ReverseSelection, [this] { SetAllDrives(-1); });
    add(driveTree_, msg::RefreshList, [this] { BuildDriveTree(true); });
    readSectorSeparator_ = new QAction(driveTree_);
    readSectorSeparator_->setSeparator(true);
    driveTree_->addAction(readSectorSeparator_);
    readSectorAction_ = add(driveTree_, msg::ReadFirstSector, [this] { ReadFirstSectors(); });
    // Sector reading and its separator appear only in admin mode.
    readSectorSeparator_->setVisible(options_.admin);
    readSectorAction_->setVisible(options_.admin);

    auto selectFolder = [this](bool on) {
        QTreeWidgetItem* item = folderTree_->currentItem();
        if (!item) return;
        const NodeKind kind = KindOf(item);
        // Folder id to select: 0 for the root node, the catalogue's root folder id for a drive
        // node, otherwise the id stored on the item.
        const std::int32_t id = kind == NodeKind::Root    ? 0
                                : kind == NodeKind::Drive ? Catalogue::kRootFolderId
                                                          : item->data(0, kRoleValue).toInt();
        session_.catalogue.SelectFolder(id, on);
        model_->AllRowsChanged();
        UpdateTotal();
    };
    add(folderTree_, msg::SelectFolder, [selectFolder] { selectFolder(true); });
    add(folderTree_, msg::UnselectFolder, [selectFolder] { selectFolder(false); });

    // how is 1 to select all and 0 to unselect all; any negative value reverses the selection.
    auto all = [this](int how) {
        if (how < 0)
            session_.catalogue.ReverseSelection();
        else
            session_.catalogue.SelectAll(how == 1);
        model_->AllRowsChanged();
        UpdateTotal();
    };
    add(list_, msg::SelectAllFiles, [all] { all(1); });
    add(list_, msg::UnselectAllFiles, [all] { all(0); });
    add(list_, msg::ReverseSelection, [all] { all(-1); });
    undeleteAction_ = add(list_, msg::UndeleteSelected, [this] { StartRecovery(); });
    undeleteAction_->setEnabled(false);
    add(list_, msg::ChangeFileName, [this] { ChangeFileName(); });
}

void Ttool::BuildTray() {
    // Without a system tray there is no icon, and tray_ stays null, which the destructor checks.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(art::ProgramIcon(), this);
    auto* menu = new QMenu(this);
    auto* closeAction = menu->addAction(T(msg::ButtonClose));
    // The tray menu's Close closes the main window.
    connect(closeAction, &QAction::triggered, this, &Ttool::close);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Only a double click brings the window back: restored if minimised, then raised and
        // activated.
        if (why != QSystemTrayIcon::DoubleClick) return;
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    });
    tray_->show();
}

void Ttool::RefreshCaptions() {
    setWindowTitle(T(msg::WindowTitle));
    step1_->setText(T(msg::Step1));
    step2_->setText(T(msg::Step2));
    // The step captions follow the running work and show the stop texts while a scan or recovery
    // runs.
    scanButton_->SetCaption(driver_.Scanning() ? T(msg::StopScan) : T(msg::StartScan));
    recoverButton_->SetCaption(recovering_ ? T(msg::Stop) : T(msg::RecoverFile));
    buildLabel_->setText(T(msg::BuildTypeLabel));
    // The build label shows unless the BuildTypeShown text is exactly "0".
    buildLabel_->setVisible(session_.Msg(msg::BuildTypeShown) != "0");
    // Indexed by link number, so the order must match the links added in the constructor.
    const int linkTexts[] = {msg::LinkWizard, msg::LinkFilter, msg::LinkSettings,  msg::LinkUpdate,
                             msg::LinkAbout,  msg::LinkHelp,   msg::LinkCleanDrive};
    for (int i = 0; i <= kLinkCleanDrive; ++i)
        links_->SetText(i, T(linkTexts[i]));
    // An active filter replaces the filter link's text.
    if (filter_.On()) links_->SetText(kLinkFilter, T(msg::LinkFilterOn));
    const std::string edition = session_.Msg(msg::EditionCode);
    // The wizard link is shown only for edition codes "1" and "2".
    links_->SetLinkVisible(kLinkWizard, edition == "1" || edition == "2");
    nav_->setItemText(0, T(msg::PanelDrives));
    nav_->setItemText(1, T(msg::PanelTypes));
    nav_->setItemText(2, T(msg::PanelFolders));
    folderTree_->setToolTip(T(msg::FolderTreeHint));
    recoverTo_->setText(T(msg::RecoverSelectedTo));
    open_->setText(T(msg::OpenFolder));
    hexBox_->setText(T(msg::EnableHexPreview));
    status_->SetTexts(T(msg::LogHeader), T(msg::ProgressLabel), T(msg::Stop));
    // Menu actions take their text from the message id stored in their data; separators are
    // skipped.
    for (QWidget* w : {static_cast<QWidget*>(driveTree_), static_cast<QWidget*>(folderTree_),
                       static_cast<QWidget*>(list_)})
        for (QAction* a : w->actions())
            if (!a->isSeparator()) a->setText(T(a->data().toInt()));
    if (recovering_) undeleteAction_->setText(T(msg::RestoreSelected));
    // Tells the views to re-read every header text.
    model_->headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    UpdateTotal();
}

void Ttool::LoadSettings() {
    const RegFileStatus st = store_.LoadSettings(session_.settings);
    // Loading replaces the settings, so the admin flag from the options is put back.
    session_.settings.adminMode = options_.admin;
    // Only notable load results are logged, as warnings.
    if (st.Notable()) session_.Log(store_.File().Describe(st), LogKind::Warning);
    hexBox_->setChecked(session_.settings.hexPreview);
    targetBox_->setText(QString::fromStdString(session_.settings.targetFolder));
}

void Ttool::SaveSettings() {
    // Writes every settings group; each column resize saves through here.
    const RegFileStatus st = store_.SaveSettings(session_.settings, SettingsGroup::All);
    if (st.Notable()) session_.Log(store_.File().Describe(st), LogKind::Warning);
}

} // namespace dorvane::ui
