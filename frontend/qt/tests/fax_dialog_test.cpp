// The fax dialog with the real fax plug-in: a person clicks and types on the
// Qt widgets through a whole fax, and the job's options equal those of the
// scripted run of the same steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/print_host.h"
#include "panels/fax/fax_recipient_windows.h"
#include "platform/bundle.h"
#include "platform/scripted_driver.h"
#include "window_checks.h"

namespace {

namespace fs = std::filesystem;

class FaxDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 1);
        ppd = VL_SOURCE_DIR "/ppd/vldirectfax.ppd";
        document = VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf";
    }
    // Clicks a button of the running modal window by tag.
    void click(int tag) {
        vl::QtWindow *w = driver.currentWindow();
        ASSERT_TRUE(w);
        auto *b = qobject_cast<QPushButton *>(w->viewForTag(tag));
        ASSERT_TRUE(b) << "tag " << tag;
        ASSERT_TRUE(b->isEnabled()) << "tag " << tag;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void typeInto(int tag, const char *text) {
        vl::QtWindow *w = driver.currentWindow();
        ASSERT_TRUE(w);
        QWidget *field = w->viewForTag(tag);
        ASSERT_TRUE(field) << "tag " << tag;
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    std::string ppd, document;
    vl::QtDriver driver;
};

TEST_F(FaxDialogTest, APersonSendsAFaxAsTheScriptDoes) {
    using namespace vl::script;
    // The scripted run of the same steps.
    std::vector<std::pair<std::string, std::string>> scripted;
    {
        vl::ScriptedDriver script;
        vl::ScopedUIDriver use(script);
        vl::PrintHost host;
        std::string error;
        ASSERT_TRUE(host.open({.ppdPath = ppd}, &error)) << error;
        script.onWindow(kRecipientWindowName,
                        {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "0312345678"),
                         press(kDFAddToButton), press(kDFOkButton)});
        script.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
        ASSERT_TRUE(host.print(&error)) << error;
        EXPECT_EQ(script.problems(), "");
        scripted = host.jobOptions();
    }

    vl::ScopedUIDriver use(driver);
    vl::FaxDialog dialog(driver);
    std::string error;
    ASSERT_TRUE(dialog.open({.file = document, .ppd = ppd, .dryRun = true}, &error)) << error;
    dialog.show();
    QApplication::processEvents();
    ASSERT_GE(dialog.tabs()->count(), 1);
    EXPECT_NE(dialog.findChild<QLabel *>()->text(), "");
    dialog.grab().save(VL_WINDOW_PICTURES "/fax-dialog.png");

    // Every window as the panel code filled it: readable, reachable, named.
    auto bundle = vl::Bundle::Open(VL_PLUGIN_BUILD_DIR "/fax_panels.plugin");
    ASSERT_TRUE(bundle);
    vl::LayoutRules rules{vl::LocalisationKeys(*bundle), true};
    for (int i = 0; i < dialog.tabs()->count(); ++i) {
        auto *page = static_cast<vl::QtWindow *>(dialog.tabs()->widget(i));
        dialog.tabs()->setCurrentIndex(i);
        EXPECT_EQ(vl::CheckLayout(*page, rules), std::vector<std::string>{})
            << dialog.tabs()->tabText(i).toStdString();
    }
    std::vector<std::string> shown;
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        shown.push_back(name);
        QTimer::singleShot(0, &window, [&, name] {
            // Alerts (the plug-ins' notices) get their default button, as the
            // scripted driver answers them.
            if (name == "alert") {
                QTest::keyClick(&window, Qt::Key_Return);
                return;
            }
            EXPECT_EQ(vl::CheckLayout(*driver.currentWindow(), rules), std::vector<std::string>{})
                << name;
            if (name == kRecipientWindowName) {
                typeInto(kDFNameEdit, "Tanaka");
                typeInto(kDFFaxNumberEdit, "0312345678");
                click(kDFAddToButton);
                vl::SavePicture(*driver.currentWindow(), "fax-recipients");
                click(kDFOkButton);
            } else if (name == kJobConfirmationWindowName) {
                vl::SavePicture(*driver.currentWindow(), "fax-confirmation");
                click(kJCOkButton);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
            }
        });
    });
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    std::erase(shown, std::string("alert"));
    EXPECT_EQ(shown, (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName}));
    EXPECT_EQ(dialog.jobLine(), "dry run");
    EXPECT_EQ(dialog.sentOptions(), scripted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(FaxDialog, PagesOfTheDocument) {
    EXPECT_EQ(vl::CountPages(VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf"), 3);
    EXPECT_EQ(vl::CountPages(VL_SOURCE_DIR "/tests/fixtures/pages/sample.ps"), 3);
    EXPECT_EQ(vl::CountPages("/nonexistent/x.pdf"), 0);
    EXPECT_EQ(vl::CountPages("photo.JPG"), 1);
}

} // namespace
