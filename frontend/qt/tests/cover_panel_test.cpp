// The fax dialog's cover page tab: a person fills it and sends (a dry run):
// the job carries the cover's options, the sender's details are kept, a text
// the filter would refuse is refused before any window, Restore Defaults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "frontend/qt/cover_panel.h"
#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/cover_settings.h"
#include "panels/fax/windows/fax_recipient_windows.h"

namespace {

class CoverPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 1);
        std::string error;
        ASSERT_TRUE(vl::SaveCoverSender({"Ken Mori", "", "03 1111 2222", "", ""}, &error));
        ASSERT_TRUE(dialog.open({.file = VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf",
                                 .ppd = VL_SOURCE_DIR "/ppd/vldirectfax.ppd",
                                 .dryRun = true},
                                &error))
            << error;
        dialog.show();
        QApplication::processEvents();
    }

    // Send, with the windows answered as a person would: a typed recipient, OK.
    // The windows shown, alerts (the plug-ins' notices among them) aside.
    std::vector<std::string> Send(bool alerts = false) {
        std::vector<std::string> shown;
        driver.setShowHook([&](QWidget &window, const std::string &name) {
            shown.push_back(name);
            QTimer::singleShot(0, &window, [&, name] {
                vl::QtWindow *w = driver.currentWindow();
                auto button = [&](int tag) {
                    return qobject_cast<QPushButton *>(w->viewForTag(tag));
                };
                if (name == "alert") {
                    QTest::keyClick(&window, Qt::Key_Return);
                } else if (name == kRecipientWindowName) {
                    w->viewForTag(kDFNameEdit)->setFocus();
                    QTest::keyClicks(w->viewForTag(kDFNameEdit), "Tanaka");
                    w->viewForTag(kDFFaxNumberEdit)->setFocus();
                    QTest::keyClicks(w->viewForTag(kDFFaxNumberEdit), "0312345678");
                    QTest::mouseClick(button(kDFAddToButton), Qt::LeftButton);
                    QTest::mouseClick(button(kDFOkButton), Qt::LeftButton);
                } else if (name == kJobConfirmationWindowName) {
                    QTest::mouseClick(button(kJCOkButton), Qt::LeftButton);
                } else {
                    static_cast<QWidget &>(window).close();
                }
            });
        });
        QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
        if (!alerts)
            std::erase(shown, std::string("alert"));
        return shown;
    }

    std::string Option(const std::string &name) {
        for (const auto &[key, value] : dialog.sentOptions())
            if (key == name)
                return value;
        return "(none)";
    }

    vl::QtDriver driver;
    vl::ScopedUIDriver use{driver};
    vl::FaxDialog dialog{driver};
};

TEST_F(CoverPanelTest, APersonAsksForACover) {
    vl::CoverPanel *panel = dialog.coverPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(dialog.tabs()->tabText(dialog.tabs()->count() - 1), "Cover Page");
    // Off at first, the sender's details from the preferences.
    EXPECT_FALSE(panel->coverBox()->isChecked());
    EXPECT_FALSE(panel->subjectField()->isEnabled());
    EXPECT_EQ(panel->senderField(0)->text(), "Ken Mori");

    dialog.tabs()->setCurrentWidget(panel);
    panel->coverBox()->click();
    ASSERT_TRUE(panel->coverBox()->isChecked());
    QTest::keyClicks(panel->subjectField(), "Quarterly figures");
    QTest::keyClicks(panel->messageField(), "Dear Ms Tanaka,");
    QTest::keyClick(panel->messageField(), Qt::Key_Return);
    QTest::keyClicks(panel->messageField(), "the figures follow.");
    panel->senderField(1)->setText("Mori Trading");
    std::filesystem::create_directories(VL_WINDOW_PICTURES);
    dialog.grab().save(VL_WINDOW_PICTURES "/fax-dialog-cover.png");

    EXPECT_EQ(Send(), (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName}));
    EXPECT_EQ(dialog.jobLine(), "dry run");
    EXPECT_EQ(Option("VLCoverPage"), "true");
    EXPECT_EQ(Option("VLCoverSubject"), "Quarterly figures");
    EXPECT_EQ(Option("VLCoverMessage"), "Dear Ms Tanaka,\u2028the figures follow.");
    EXPECT_EQ(Option("VLCoverFromName"), "Ken Mori");
    EXPECT_EQ(Option("VLCoverFromCompany"), "Mori Trading");
    // Kept for the next fax.
    EXPECT_EQ(vl::LoadCoverSender().company, "Mori Trading");

    // Restore Defaults: off, texts empty, the saved sender.
    panel->senderField(0)->setText("Someone else");
    QTest::mouseClick(panel->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->coverBox()->isChecked());
    EXPECT_EQ(panel->subjectField()->text(), "");
    EXPECT_EQ(panel->messageField()->toPlainText(), "");
    EXPECT_EQ(panel->senderField(0)->text(), "Ken Mori");
}

TEST_F(CoverPanelTest, ARefusedTextStopsSendBeforeAnyWindow) {
    vl::CoverPanel *panel = dialog.coverPanel();
    panel->coverBox()->click();
    panel->messageField()->setPlainText(QString(2049, 'm'));
    EXPECT_EQ(Send(true), std::vector<std::string>{"alert"});
    EXPECT_EQ(dialog.jobLine(), "");
    EXPECT_EQ(dialog.tabs()->currentWidget(), panel);
}

TEST_F(CoverPanelTest, WithoutACoverTheJobHasNoCoverOption) {
    EXPECT_EQ(Send(), (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName}));
    for (const auto &[key, value] : dialog.sentOptions())
        EXPECT_EQ(key.rfind("VLCover", 0), std::string::npos) << key;
}

} // namespace
