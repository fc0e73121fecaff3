// Every nib window in the tree, on screen: readable, reachable, and pictured
// under the build folder (frontend/qt/pictures) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <map>

#include "frontend/qt/qt_window.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "window_checks.h"

namespace fs = std::filesystem;

namespace {

// Nibs of the source tree (bundles' resources and test fixtures) and of the
// bundles the build lays out; build folders inside the source are skipped.
std::vector<fs::path> AllNibs() {
    std::vector<fs::path> nibs;
    for (const char *root : {VL_SOURCE_DIR, VL_BINARY_DIR}) {
        bool inBuild = std::string(root) == VL_BINARY_DIR;
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            std::string name = it->path().filename().string();
            if (it->is_directory() &&
                (name.starts_with(".") || (!inBuild && name.starts_with("build")))) {
                it.disable_recursion_pending();
                continue;
            }
            // The build copies the source's fixtures; a built bundle ends in ".plugin".
            if (it->path().extension() == ".nib" &&
                (!inBuild || it->path().string().find(".plugin/") != std::string::npos))
                nibs.push_back(it->path());
        }
    }
    std::sort(nibs.begin(), nibs.end());
    return nibs;
}

// The folder of the bundle a nib belongs to: the one holding its Resources.
fs::path BundleFolderOf(const fs::path &nib) {
    for (fs::path p = nib.parent_path(); p.has_parent_path() && p != p.parent_path();
         p = p.parent_path())
        if (p.filename() == "Resources")
            return p.parent_path();
    return nib.parent_path();
}

// The window grown by more than half again: still readable, its lists
// larger, the controls at its right and bottom edges as far from them as
// designed. Answers the problems, one a line; leaves the window grown.
std::string CheckGrown(vl::QtWindow &mirror, const vl::LayoutRules &rules) {
    const QSize designed = mirror.designedSize();
    if (mirror.minimumSize() != designed)
        return "the least size is not the designed size\n";
    std::map<QWidget *, QRect> before;
    for (const auto &w : mirror.headless().widgets())
        before[mirror.viewFor(*w)] = mirror.viewFor(*w)->geometry();
    mirror.resize(designed + QSize(400, 300));
    QApplication::processEvents();
    std::string all;
    for (const std::string &p : vl::CheckLayout(mirror, rules))
        all += p + "\n";
    for (const auto &w : mirror.headless().widgets()) {
        QWidget *view = mirror.viewFor(*w);
        QRect was = before[view], now = view->geometry();
        std::string name =
            std::string(vl::WidgetKindName(w->kind())) + " " + std::to_string(w->tag());
        if (w->kind() == vl::WidgetKind::tableView &&
            (now.width() <= was.width() || now.height() <= was.height()))
            all += name + " did not grow\n";
        if (w->kind() != vl::WidgetKind::tableView && designed.width() - was.right() - 1 <= 24 &&
            mirror.width() - now.right() != designed.width() - was.right())
            all += name + " left the right edge\n";
        if (w->kind() != vl::WidgetKind::tableView && designed.height() - was.bottom() - 1 <= 24 &&
            mirror.height() - now.bottom() != designed.height() - was.bottom())
            all += name + " left the bottom edge\n";
    }
    return all;
}

// Every window in the person's language (English, or the translations of
// the nib's titles), pictures named with the suffix.
void ShowEveryWindow(const std::string &suffix) {
    std::vector<fs::path> nibs = AllNibs();
    ASSERT_GE(nibs.size(), 4u) << "the fixture nibs are missing";
    int windows = 0;
    for (const fs::path &path : nibs) {
        SCOPED_TRACE(path.string());
        std::string error;
        fs::path bundleFolder = BundleFolderOf(path);
        auto bundle = vl::Bundle::Open(bundleFolder.string());
        // A bundle's nib comes with its titles in the person's language.
        auto nib = bundle ? vl::Nib::Load(*bundle, path.stem().string(), &error)
                          : vl::Nib::LoadFile(path.string(), path.stem().string(), &error);
        ASSERT_TRUE(nib) << error;
        vl::LayoutRules rules;
        if (bundle)
            rules.keys = vl::LocalisationKeys(*bundle);
        // Most nibs leave titles to the panel code (localised at run time):
        // names are checked on the running windows (fax_dialog_test) and on
        // this folder's own fixture.
        rules.requireNames = path.string().find("/frontend/qt/") != std::string::npos;
        for (const auto &window : nib->windows()) {
            SCOPED_TRACE(window->name());
            vl::QtWindow mirror(*window);
            mirror.show();
            QApplication::processEvents();
            std::vector<std::string> problems = vl::CheckLayout(mirror, rules);
            std::string all;
            for (const std::string &p : problems)
                all += p + "\n";
            EXPECT_EQ(all, "");
            std::string picture = bundleFolder.filename().string() + "-" + path.stem().string() +
                                  "-" + window->name() + suffix;
            EXPECT_NE(vl::SavePicture(mirror, picture), "") << picture;
            EXPECT_EQ(CheckGrown(mirror, rules), "");
            EXPECT_NE(vl::SavePicture(mirror, picture + "-grown"), "") << picture;
            ++windows;
        }
    }
    std::cout << windows << " windows of " << nibs.size() << " nibs pictured in "
              << VL_WINDOW_PICTURES << "\n";
}

TEST(NibWindows, EveryWindowIsReadableAndReachable) {
    ShowEveryWindow("");
}

TEST(NibWindows, EveryWindowIsReadableAndReachableInJapanese) {
    vl::ScopedLanguage japanese("ja");
    ShowEveryWindow("-ja");
}

} // namespace
