// Window tests run on Qt's offscreen platform: no display server, and never a
// window on the screen of whoever runs them. Settings go to a private folder.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The windows as a person sees them, though the tests may run as root.
    setenv("VL_NO_ADMIN_RIGHTS", "1", 1);
    std::string temp = std::filesystem::temp_directory_path() / "vl-qt-XXXXXX";
    if (!mkdtemp(temp.data()))
        return 2;
    for (const char *sub : {"runtime", "config", "data"})
        std::filesystem::create_directory(temp + "/" + sub);
    std::filesystem::permissions(temp + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (temp + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp + "/data").c_str(), 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(temp);
    return status;
}
