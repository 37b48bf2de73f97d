#pragma once
// One main window over fixture images, its settings in a folder of its own, for the tests
// that drive the window.

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestAsker.h"
#include "app/Session.h"
#include "support/TempDir.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/StatusPanel.h"
#include "ui/Ttool.h"

namespace dorvane::ui::test {

// sha256 of every file of a fixture manifest, by its name.
inline std::map<std::string, std::string> ManifestHashes(const std::string& manifest) {
    std::map<std::string, std::string> out;
    std::ifstream in(dorvane::test::FixturePath(manifest));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream cols(line);
        std::string path, size, sha;
        std::getline(cols, path, '\t');
        std::getline(cols, size, '\t');
        std::getline(cols, sha, '\t');
        out[std::filesystem::path(path).filename().string()] = sha;
    }
    return out;
}

struct Rig {
    // The demo floppy image, or the fixtures named (each decompressed into the rig's folder),
    // as the checked drives.
    explicit Rig(bool admin = false, const std::vector<std::string>& fixtures = {"demo.img"}) {
        for (const std::string& f : fixtures) {
            images.push_back(dorvane::test::FixtureImage(f, dir.path()));
            if (images.back().empty()) QTest::qFail("a fixture image is missing", __FILE__, __LINE__);
        }
        image = images.front();
        Open(admin, images);
    }
    // The window over these drives (image files or devices read as images).
    Rig(bool admin, std::vector<std::string> drives, std::nullptr_t) : images(std::move(drives)) {
        image = images.empty() ? std::string() : images.front();
        Open(admin, images);
    }
    int RowOf(const std::string& name) const {
        const Catalogue& c = session.catalogue;
        for (std::size_t r = 0; r < c.ViewRows().size(); ++r)
            if (c.At(c.ViewRows()[r]).Name == name) return static_cast<int>(r);
        return -1;
    }
    void ClickCheck(int row, Qt::KeyboardModifiers mods = {}) {
        FileListView* list = window->List();
        list->scrollTo(window->Model()->index(row, 0));
        const QRect cell = list->visualRect(window->Model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, cell.center());
    }
    bool LogHas(const QString& part) const {
        for (int i = 0; i < window->Status()->LineCount(); ++i)
            if (window->Status()->Line(i).contains(part)) return true;
        return false;
    }

    dorvane::test::TempDir dir;
    std::vector<std::string> images;
    std::string image; // the first
    Session session;
    TestAsker asker;
    std::unique_ptr<Ttool> window;

  private:
    void Open(bool admin, const std::vector<std::string>& drives) {
        session.driveSources.Devices = false;
        session.driveSources.Images = drives;
        TtoolOptions o;
        o.admin = admin;
        o.store = SettingsStore(dir.path() / "Dorvane.reg", (dir.path() / "docs").string());
        window = std::make_unique<Ttool>(session, o);
        window->SetAsker(&asker);
        window->CheckImages(drives);
        window->show();
    }
};

} // namespace dorvane::ui::test
