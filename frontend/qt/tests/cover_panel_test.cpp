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
#include <sstream>

#include "frontend/qt/cover_panel.h"
#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/cover_settings.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "tests/support/private_cupsd.h"
#include "vlfax/agent.h"
#include "vlfax/setup_queue_command.h"

namespace {

// The windows answered as a person would: a typed recipient, OK; alerts get
// their default button. The names of the windows shown go to `shown`.
void AnswerAsAPerson(vl::QtDriver &driver, std::vector<std::string> *shown = nullptr) {
    // The answer is queued on a zero-delay timer so it runs once the event loop turns after the
    // window is shown, inside that window's own loop; with the window as the timer's context, Qt
    // drops the call if the window is deleted first.
    driver.setShowHook([&driver, shown](QWidget &window, const std::string &name) {
        // `shown` is optional: callers that pass nothing only get the windows answered.
        if (shown)
            shown->push_back(name);
        // `name` is copied because the hook's reference argument is gone when the timer fires; the
        // driver and the window are captured by reference.
        QTimer::singleShot(0, &window, [&driver, &window, name] {
            // Read when the timer fires, not when the hook runs, so it is the window whose loop is
            // running then.
            vl::QtWindow *w = driver.currentWindow();
            // Looks a button up by tag in that window; qobject_cast yields null for a view of
            // another type.
            auto button = [&](int tag) { return qobject_cast<QPushButton *>(w->viewForTag(tag)); };
            // Return triggers the alert's default button.
            if (name == "alert") {
                QTest::keyClick(&window, Qt::Key_Return);
            } else if (name == kRecipientWindowName) {
                // Focus goes to each field before typing, as a person's click would put it there.
                w->viewForTag(kDFNameEdit)->setFocus();
                QTest::keyClicks(w->viewForTag(kDFNameEdit), "Tanaka");
                w->viewForTag(kDFFaxNumberEdit)->setFocus();
                QTest::keyClicks(w->viewForTag(kDFFaxNumberEdit), "0312345678");
                // Add is clicked before OK, so the typed entry is in the list that OK confirms.
                QTest::mouseClick(button(kDFAddToButton), Qt::LeftButton);
                QTest::mouseClick(button(kDFOkButton), Qt::LeftButton);
            } else if (name == kJobConfirmationWindowName) {
                QTest::mouseClick(button(kJCOkButton), Qt::LeftButton);
            } else {
                // Any other window is closed unanswered, which ends its modal loop so the send can
                // return.
                window.close();
            }
        });
    });
}

// Each test gets its own driver, made the one in use by `use` for the test's life, and a dialog
// opened in dry-run mode on the sample PDF with the fax PPD.
class CoverPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Plug-ins come from the build tree; the last argument 1 overwrites any value already in
        // the environment.
        setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 1);
        std::string error;
        // The sender is saved before the dialog opens, so the panel starts with these details; the
        // tests compare the first field and the reloaded sender against them.
        ASSERT_TRUE(vl::SaveCoverSender({"Ken Mori", "", "03 1111 2222", "", ""}, &error));
        // With dryRun, Send stops short of a real job: jobLine reads "dry run" and sentOptions
        // holds the options that would have been sent.
        ASSERT_TRUE(dialog.open({.file = VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf",
                                 .ppd = VL_SOURCE_DIR "/ppd/vldirectfax.ppd",
                                 .dryRun = true},
                                &error))
            << error;
        // processEvents lets the show and layout finish before any click.
        dialog.show();
        QApplication::processEvents();
    }

    // Send, with the windows answered as a person would: a typed recipient, OK.
    // The windows shown, alerts (the plug-ins' notices among them) aside.
    std::vector<std::string> Send(bool alerts = false) {
        // The hook is set again on each call, so `shown` holds only this send's windows.
        std::vector<std::string> shown;
        AnswerAsAPerson(driver, &shown);
        // The click returns only after the whole send, nested windows included, because each
        // window is answered from inside its own loop; `shown` is complete when it is read.
        QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
        // std::erase removes every "alert" entry and keeps the named windows in their order.
        if (!alerts)
            std::erase(shown, std::string("alert"));
        return shown;
    }

    // Returns the first value sent under `name`; "(none)" marks a missing option so a failed
    // EXPECT_EQ shows it.
    std::string Option(const std::string &name) {
        for (const auto &[key, value] : dialog.sentOptions())
            if (key == name)
                return value;
        return "(none)";
    }

    // Members are built in declaration order and destroyed in reverse: the driver exists before
    // `use` and `dialog`, which take it by reference, and outlives them.
    vl::QtDriver driver;
    vl::ScopedUIDriver use{driver};
    vl::FaxDialog dialog{driver};
};

TEST_F(CoverPanelTest, APersonAsksForACover) {
    vl::CoverPanel *panel = dialog.coverPanel();
    ASSERT_TRUE(panel);
    // The cover page tab is the last one.
    EXPECT_EQ(dialog.tabs()->tabText(dialog.tabs()->count() - 1), "Cover Page");
    // Off at first, the sender's details from the preferences.
    EXPECT_FALSE(panel->coverBox()->isChecked());
    // The subject stays disabled while the cover box is off.
    EXPECT_FALSE(panel->subjectField()->isEnabled());
    EXPECT_EQ(panel->senderField(0)->text(), "Ken Mori");

    // The panel's tab is brought to the front so the clicks land on shown widgets.
    dialog.tabs()->setCurrentWidget(panel);
    panel->coverBox()->click();
    ASSERT_TRUE(panel->coverBox()->isChecked());
    QTest::keyClicks(panel->subjectField(), "Quarterly figures");
    QTest::keyClicks(panel->messageField(), "Dear Ms Tanaka,");
    // Return in the message starts a new line; the sent value carries it as U+2028, as checked
    // below.
    QTest::keyClick(panel->messageField(), Qt::Key_Return);
    QTest::keyClicks(panel->messageField(), "the figures follow.");
    panel->senderField(1)->setText("Mori Trading");
    // create_directories does nothing when the folder already exists.
    std::filesystem::create_directories(VL_WINDOW_PICTURES);
    dialog.grab().save(VL_WINDOW_PICTURES "/fax-dialog-cover.png");

    EXPECT_EQ(Send(), (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName}));
    EXPECT_EQ(dialog.jobLine(), "dry run");
    EXPECT_EQ(Option("VLCoverPage"), "true");
    EXPECT_EQ(Option("VLCoverSubject"), "Quarterly figures");
    // The typed line break arrives as U+2028, so the message stays one option value.
    EXPECT_EQ(Option("VLCoverMessage"), "Dear Ms Tanaka,\u2028the figures follow.");
    EXPECT_EQ(Option("VLCoverFromName"), "Ken Mori");
    EXPECT_EQ(Option("VLCoverFromCompany"), "Mori Trading");
    // Kept for the next fax.
    EXPECT_EQ(vl::LoadCoverSender().company, "Mori Trading");

    // Restore Defaults: off, texts empty, the saved sender.
    panel->senderField(0)->setText("Someone else");
    // Restore reloads the saved sender, replacing the name typed just before.
    QTest::mouseClick(panel->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->coverBox()->isChecked());
    EXPECT_EQ(panel->subjectField()->text(), "");
    EXPECT_EQ(panel->messageField()->toPlainText(), "");
    EXPECT_EQ(panel->senderField(0)->text(), "Ken Mori");
}

TEST_F(CoverPanelTest, ARefusedTextStopsSendBeforeAnyWindow) {
    vl::CoverPanel *panel = dialog.coverPanel();
    panel->coverBox()->click();
    // A message of 2049 characters is one the check refuses, so Send must stop at an alert.
    panel->messageField()->setPlainText(QString(2049, 'm'));
    // alerts=true keeps the alert; it is the only window, so neither the recipient window nor the
    // confirmation opened.
    EXPECT_EQ(Send(true), std::vector<std::string>{"alert"});
    // An empty job line: nothing was sent, not even a dry run.
    EXPECT_EQ(dialog.jobLine(), "");
    // The dialog leaves the cover tab in front, where the refused text is.
    EXPECT_EQ(dialog.tabs()->currentWidget(), panel);
}

TEST_F(CoverPanelTest, WithoutACoverTheJobHasNoCoverOption) {
    EXPECT_EQ(Send(), (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName}));
    // rfind with position 0 only matches at the start, so npos means the key does not begin with
    // "VLCover".
    for (const auto &[key, value] : dialog.sentOptions())
        EXPECT_EQ(key.rfind("VLCover", 0), std::string::npos) << key;
}

// A job printed with lp and held: the agent's dialog, its cover page tab on,
// sends it with a cover, which reaches the device as page 1.
TEST(CoverAgentDialog, TheHeldJobGetsItsCover) {
    setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 1);
    // A scheduler of the test's own; the test is skipped when it cannot start.
    PrivateCupsd cupsd;
    if (!cupsd.ok())
        GTEST_SKIP() << cupsd.why();
    ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
    std::ostringstream out, err;
    ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str() << cupsd.log();
    std::string lp;
    // lp prints the new job's id, which LpJobId reads from its output.
    ASSERT_EQ(cupsd.run({"lp", "-d", "fax", "-t", "Report",
                         cupsd.shared(VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf")},
                        &lp),
              0)
        << lp;
    const int job = LpJobId(lp);
    ASSERT_GT(job, 0);

    // No ScopedUIDriver here: the driver is handed to AskInFaxDialog for each held job.
    vl::QtDriver driver;
    AnswerAsAPerson(driver);
    int dialogs = 0;
    // Queued before pollOnce, the timer fires once the agent's dialog runs its event loop, and
    // finds that dialog among the visible top-level widgets.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<vl::FaxDialog *>(w); dialog && dialog->isVisible()) {
                ++dialogs;
                vl::CoverPanel *panel = dialog->coverPanel();
                panel->coverBox()->click();
                panel->subjectField()->setText("Quarterly figures");
                panel->senderField(0)->setText("Ken Mori");
                QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
                // Only the first visible dialog is answered; reaching the loop's end means none
                // was on screen.
                return;
            }
        ADD_FAILURE() << "no fax dialog on screen";
    });
    vl::FaxAgent agent{[&](const vl::HeldJob &held) { return vl::AskInFaxDialog(driver, held); }};
    std::ostringstream log;
    // pollOnce returns 1 for the one held job handled.
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str();
    EXPECT_EQ(dialogs, 1);
    // Waiting for completion makes the device file whole before it is read.
    ASSERT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_COMPLETED));

    const std::string device = vl::test::ReadFile(cupsd.deviceFile("fax"));
    EXPECT_EQ(device.find("VLCover"), std::string::npos) << "no cover option in the header";
    const std::string enter = "@PJL ENTER LANGUAGE=PDF\n";
    // The PDF lies between the PJL line and the last "%%EOF\n"; end + 6 keeps those six
    // characters. Example: at 100 and a 24-character line start the PDF at 124; end 900 gives
    // length 906 - 124 = 782, ending just past the newline.
    const size_t at = device.find(enter), end = device.rfind("%%EOF\n");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    vl::test::TempDir dir;
    const std::string pdf =
        dir.write("job.pdf", device.substr(at + enter.size(), end + 6 - at - enter.size()));
    // qpdf prints the page count as a number, read with fscanf.
    FILE *pages = popen(("qpdf --show-npages " + pdf).c_str(), "r");
    int count = 0;
    ASSERT_EQ(fscanf(pages, "%d", &count), 1);
    pclose(pages);
    EXPECT_EQ(count, 4) << "the cover and the document's three pages";
    // The text check runs only when both tools are installed; otherwise the page count is the last
    // check.
    if (std::system("command -v tesseract >/dev/null && command -v pdftoppm >/dev/null") != 0)
        return;
    std::string text;
    // pdftoppm renders page 1 in grey at 200 dpi to `<pdf>.png` (-singlefile drops the page
    // number), and tesseract prints that picture's text to standard output.
    if (FILE *p = popen(("pdftoppm -r 200 -f 1 -l 1 -singlefile -gray -png " + pdf + " " + pdf +
                         " && tesseract " + pdf + ".png - -l eng 2>/dev/null")
                            .c_str(),
                        "r")) {
        char buffer[4096];
        // Reads until fread returns 0, at the end of the output.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            text.append(buffer, n);
        pclose(p);
    }
    // Spaces and newlines are removed so text the OCR splits or spaces differently still matches
    // the joined forms below.
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    // The columns may be read one after the other.
    for (const char *want : {"Quarterlyfigures", "Tanaka", "KenMori", "4pagesincludingthiscover"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " not in: " << text;
}

} // namespace
