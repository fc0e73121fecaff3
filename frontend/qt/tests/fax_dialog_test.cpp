// The fax dialog with the real fax plug-in: a person clicks and types on the
// Qt widgets through a whole fax, and the job's options equal those of the
// scripted run of the same steps. Then the agent's dialog for a job held on a
// private scheduler, answered on the Qt widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/print_host.h"
#include "host/scheduler_queue.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/windows/fax_phonebook_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/bundle.h"
#include "platform/localization.h"
#include "platform/scripted_driver.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/private_slapd.h"
#include "vlfax/agent.h"
#include "vlfax/fax_history.h"
#include "vlfax/phonebook_command.h"
#include "vlfax/send_dialog.h"
#include "vlfax/setup_queue_command.h"
#include "window_checks.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from the plug-ins in the build tree, the fax PPD and a three-page sample PDF;
// the helpers act on whichever window `driver` is running.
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
        // A disabled button ignores clicks; asserting it is enabled turns a silent no-op into a
        // failure.
        ASSERT_TRUE(b->isEnabled()) << "tag " << tag;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void typeInto(int tag, const char *text) {
        vl::QtWindow *w = driver.currentWindow();
        ASSERT_TRUE(w);
        QWidget *field = w->viewForTag(tag);
        ASSERT_TRUE(field) << "tag " << tag;
        // Focus is set first, as a person's click would set it, before the keys are sent.
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // Sato, Ito and their group Sales in the person's current phone book
    // (made on first use).
    void AddSatoToTheBook() {
        // The adds run only when the list lacks Sales, so the book is made once and later calls
        // leave it as is; the exit status is 0 when grep finds it or every add succeeds.
        std::string tool = VL_BINARY_DIR "/panels/fax/vlphonebook";
        std::string quiet = " >/dev/null";
        ASSERT_EQ(
            std::system((tool + " list | grep -q Sales || { " + tool +
                         " add Name=Sato Address=0611112222 AddressType=0" + quiet + " && " + tool +
                         " add Name=Ito Address=0622223333 AddressType=0" + quiet + " && " + tool +
                         " add --group GroupName=Sales EntryList=1,2" + quiet + "; }")
                            .c_str()),
            0);
    }

    void sendAFaxAsTheScriptDoes(const std::string &suffix);
    void showThePhonebookWindow(const std::string &suffix);

    std::string ppd, document;
    vl::QtDriver driver;
};

// A fax sent as a person would, in the person's language; pictures named
// with the suffix.
void FaxDialogTest::sendAFaxAsTheScriptDoes(const std::string &suffix) {
    using namespace vl::script;
    AddSatoToTheBook();
    // The scripted run of the same steps.
    std::vector<std::pair<std::string, std::string>> scripted;
    {
        vl::ScriptedDriver script;
        vl::ScopedUIDriver use(script);
        vl::PrintHost host;
        std::string error;
        ASSERT_TRUE(host.open({.ppdPath = ppd}, &error)) << error;
        // The script answers each named window with the same steps the Qt answers below perform by
        // clicks.
        script.onWindow(kRecipientWindowName,
                        {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "0312345678"),
                         press(kDFAddToButton), press(kDFLookUpButton), press(kDFOkButton)});
        script.onWindow(kPhonebookWindowName,
                        {select(kPBBookList, {0}), press(kPBAddToListButton), press(kPBOkButton)});
        script.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
        // print shows the windows to the script; an empty problems text is expected after it.
        ASSERT_TRUE(host.print(&error)) << error;
        EXPECT_EQ(script.problems(), "");
        // These options are the reference the Qt run must equal.
        scripted = host.jobOptions();
    }

    vl::ScopedUIDriver use(driver);
    vl::FaxDialog dialog(driver);
    std::string error;
    // With countPages the dialog counts the document's pages after it opens; the label fills in
    // later.
    ASSERT_TRUE(dialog.open(
        {.file = document, .ppd = ppd, .dryRun = true, .countPages = vl::CountPages}, &error))
        << error;
    dialog.show();
    QApplication::processEvents();
    ASSERT_GE(dialog.tabs()->count(), 1);
    // The page count follows once pdfinfo has counted.
    auto documentLine = [&] {
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text().startsWith("sample.pdf"))
                return label->text();
        return QString();
    };
    // Polls up to 200 × 50 ms = 10 s while the label is still the bare file name.
    for (int i = 0; i < 200 && documentLine() == "sample.pdf"; ++i)
        QTest::qWait(50);
    // Tr fills %1 with "3" in the current language, so the Japanese run checks its own wording.
    EXPECT_EQ(documentLine().toStdString(), "sample.pdf" + vl::Tr(" (%1 pages)", {"3"}));
    // %1 takes the suffix: "" gives fax-dialog.png, "-ja" gives fax-dialog-ja.png.
    dialog.grab().save(QString(VL_WINDOW_PICTURES "/fax-dialog%1.png").arg(suffix.c_str()));

    // Every window as the panel code filled it: readable, reachable, named.
    auto bundle = vl::Bundle::Open(VL_PLUGIN_BUILD_DIR "/fax_panels.plugin");
    ASSERT_TRUE(bundle);
    // The rules carry the bundle's localisation keys; CheckLayout returns an empty list for a
    // window that passes them.
    vl::LayoutRules rules{vl::LocalisationKeys(*bundle), true};
    for (int i = 0; i < dialog.tabs()->count(); ++i) {
        // dynamic_cast yields null for a tab that is not a QtWindow, which is skipped.
        auto *page = dynamic_cast<vl::QtWindow *>(dialog.tabs()->widget(i));
        if (!page)
            continue; // the cover page tab, not a panel
        // The tab is made current so it is shown while checked and pictured.
        dialog.tabs()->setCurrentIndex(i);
        EXPECT_EQ(vl::CheckLayout(*page, rules), std::vector<std::string>{})
            << dialog.tabs()->tabText(i).toStdString();
        vl::SavePicture(*page, "fax-dialog-tab" + std::to_string(i) + suffix);
    }
    std::vector<std::string> shown;
    // Everything is captured by reference; the send click returns only when every window is done,
    // so `shown` and the helpers outlive the answers.
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        shown.push_back(name);
        QTimer::singleShot(0, &window, [&, name] {
            // Alerts (the plug-ins' notices) get their default button, as the
            // scripted driver answers them.
            if (name == "alert") {
                QTest::keyClick(&window, Qt::Key_Return);
                return;
            }
            // Every window but an alert is checked against the same rules as the tabs.
            EXPECT_EQ(vl::CheckLayout(*driver.currentWindow(), rules), std::vector<std::string>{})
                << name;
            if (name == kRecipientWindowName) {
                typeInto(kDFNameEdit, "Tanaka");
                typeInto(kDFFaxNumberEdit, "0312345678");
                click(kDFAddToButton);
                click(kDFLookUpButton); // runs the phone book window until its OK
                vl::SavePicture(*driver.currentWindow(), "fax-recipients" + suffix);
                click(kDFOkButton);
            } else if (name == kPhonebookWindowName) {
                auto *table =
                    qobject_cast<QTableView *>(driver.currentWindow()->viewForTag(kPBBookList));
                ASSERT_TRUE(table);
                // Row 0 is the first entry of the book; clicking its centre selects it as the
                // script's select does.
                QRect sato = table->visualRect(table->model()->index(0, 0));
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, sato.center());
                click(kPBAddToListButton);
                click(kPBOkButton);
            } else if (name == kJobConfirmationWindowName) {
                vl::SavePicture(*driver.currentWindow(), "fax-confirmation" + suffix);
                click(kJCOkButton);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                // Closing ends the unexpected window's loop so the test carries on instead of
                // waiting.
                static_cast<QWidget &>(window).close();
            }
        });
    });
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    std::erase(shown, std::string("alert"));
    EXPECT_EQ(shown, (std::vector<std::string>{kRecipientWindowName, kPhonebookWindowName,
                                               kJobConfirmationWindowName}));
    EXPECT_EQ(dialog.jobLine(), "dry run");
    // Vector equality compares keys, values and their order.
    EXPECT_EQ(dialog.sentOptions(), scripted);
    // Both recipients, the typed one and the phone book's, went into the job.
    EXPECT_NE(std::find(scripted.begin(), scripted.end(),
                        std::pair<std::string, std::string>(
                            "com.vantorel.kqd.printsettings.DFRecipientListCountTicket", "2")),
              scripted.end());
    // After a successful send the dialog ends accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(FaxDialogTest, APersonSendsAFaxAsTheScriptDoes) {
    sendAFaxAsTheScriptDoes("");
}

TEST_F(FaxDialogTest, APersonSendsAFaxInJapanese) {
    // The language stays Japanese for the rest of this test only.
    vl::ScopedLanguage japanese("ja");
    sendAFaxAsTheScriptDoes("-ja");
}

// Send again from the history: the dialog starts with the fax's settings,
// and its recipient window with the fax's recipients in its list.
TEST_F(FaxDialogTest, SendAgainStartsWithTheRecipientsAndSettings) {
    // The prefix of the panel's ticket keys.
    const std::string key = "com.vantorel.kqd.printsettings.";
    vl::SentFax fax{.queue = "fax",
                    .title = "March.pdf",
                    .job = 12,
                    .recipients = {{"Tanaka", "0312345678"}, {"Sato", "0611112222"}},
                    .settings = {{"VLFaxResolution", "SuperFine"},
                                 {key + "DFFaxResolutionPopupListTicket", "3"},
                                 {key + "DFTransmissionReportPopupListTicket", "3"},
                                 {key + "DFaxSendHeaderTicket", "0"}}};
    vl::FaxDialogRequest request = vl::SendAgainRequest(fax, document);
    EXPECT_EQ(request.queue, "fax");
    // The queue is cleared and the PPD given instead, so the dialog is opened from the PPD file,
    // as in the other tests.
    request.queue.clear();
    request.ppd = ppd;
    request.dryRun = true;
    vl::ScopedUIDriver use(driver);
    vl::FaxDialog dialog(driver);
    std::string error;
    ASSERT_TRUE(dialog.open(request, &error)) << error;
    dialog.show();
    QApplication::processEvents();
    // -1 shows that the recipient window never appeared.
    int listed = -1;
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        QTimer::singleShot(0, &window, [&, name] {
            if (name == kRecipientWindowName) {
                auto *list = qobject_cast<QAbstractItemView *>(
                    driver.currentWindow()->viewForTag(kDFRecipientList));
                ASSERT_TRUE(list);
                // The count is read before anything is typed, so 2 can only come from the fax's
                // recipients.
                listed = list->model()->rowCount();
                vl::SavePicture(*driver.currentWindow(), "fax-recipients-send-again");
                click(kDFOkButton);
            } else if (name == kJobConfirmationWindowName) {
                click(kJCOkButton);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
            }
        });
    });
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(dialog.jobLine(), "dry run");
    const auto &sent = dialog.sentOptions();
    // TicketRecipients reads the recipients back from the dialog's ticket; they must equal the
    // fax's, in order.
    std::vector<vl::FaxRecipient> recipients = vl::TicketRecipients(dialog.ticket());
    EXPECT_EQ(recipients, fax.recipients);
    // Each remembered setting must be among the sent options; others may be sent too.
    for (const auto &setting : fax.settings)
        EXPECT_NE(std::find(sent.begin(), sent.end(), setting), sent.end()) << setting.first;
}

TEST_F(FaxDialogTest, TheRecipientWindowSearchesTheOfficeDirectoryAsOneTypes) {
    PrivateSlapd server;
    if (!server.ok())
        GTEST_SKIP() << server.why();
    vl::test::TempDir config;
    // XDG_CONFIG_HOME points to a temporary folder, where writeSettings puts the settings naming
    // the private server; the person's own settings stay untouched.
    vl::test::ScopedEnv env("XDG_CONFIG_HOME", config.path());
    server.writeSettings(config.path(), "office");
    vl::ScopedUIDriver use(driver);
    vl::FaxDialog dialog(driver);
    std::string error;
    ASSERT_TRUE(dialog.open({.file = document, .ppd = ppd, .dryRun = true}, &error)) << error;
    dialog.show();
    auto bundle = vl::Bundle::Open(VL_PLUGIN_BUILD_DIR "/fax_panels.plugin");
    ASSERT_TRUE(bundle);
    vl::LayoutRules rules{vl::LocalisationKeys(*bundle), true};
    auto text = [&](int tag) {
        auto *label = qobject_cast<QLabel *>(driver.currentWindow()->viewForTag(tag));
        return label ? label->text().toStdString() : std::string("(no label)");
    };
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        QTimer::singleShot(0, &window, [&, name] {
            if (name == "alert") {
                QTest::keyClick(&window, Qt::Key_Return);
            } else if (name == kRecipientWindowName) {
                // Every key searches; the window answers at once and the list follows.
                typeInto(kDFDirectorySearch, "Example Trading");
                // Read right after the keys, before the event loop turns, so the window has
                // answered with its searching state.
                EXPECT_EQ(text(kDFDirectoryStatus), "Searching the directory...");
                // Polls up to 400 × 25 ms = 10 s for the search to finish.
                for (int i = 0; i < 400 && text(kDFDirectoryStatus) == "Searching the directory...";
                     ++i)
                    QTest::qWait(25);
                EXPECT_EQ(text(kDFDirectoryStatus), "3 from the directory");
                auto *table = qobject_cast<QTableView *>(
                    driver.currentWindow()->viewForTag(kDFDirectoryResults));
                ASSERT_TRUE(table);
                ASSERT_EQ(table->model()->rowCount(), 3);
                QRect first = table->visualRect(table->model()->index(0, 0));
                // The first result is selected before it is added to the list.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
                click(kDFDirectoryAddToList);
                EXPECT_EQ(vl::CheckLayout(*driver.currentWindow(), rules),
                          std::vector<std::string>{});
                vl::SavePicture(*driver.currentWindow(), "fax-recipients-directory");
                click(kDFOkButton);
            } else if (name == kJobConfirmationWindowName) {
                click(kJCOkButton);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
            }
        });
    });
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    auto options = dialog.sentOptions();
    auto value = [&](const std::string &key) {
        for (const auto &[k, v] : options)
            if (k == "com.vantorel.kqd.printsettings." + key)
                return v;
        return std::string("<none>");
    };
    EXPECT_EQ(value("DFRecipientListCountTicket"), "1");
    // Only the first list item's key is checked, for the directory entry's number followed by "{".
    EXPECT_NE(value("DFRecipientListItemKeyTicket0").find("0355550101{"), std::string::npos)
        << value("DFRecipientListItemKeyTicket0");
}

// A fax sent by keyboard alone: focus starts in the name, Tab reaches the
// number, Return adds it (as the list shows it: dialled), Escape cancels and
// the next Send finds the recipient still there; Return sends.
TEST_F(FaxDialogTest, AFaxByKeyboard) {
    vl::ScopedUIDriver use(driver);
    vl::FaxDialog dialog(driver);
    std::string error;
    ASSERT_TRUE(dialog.open({.file = document, .ppd = ppd, .dryRun = true}, &error)) << error;
    dialog.show();
    QApplication::processEvents();
    std::vector<std::string> shown, alerts;
    int recipientShowings = 0;
    // The window's focus (offscreen, a window is never made the active one).
    QWidget *top = nullptr;
    // Null until a window other than an alert has been shown.
    auto focused = [&] { return top ? top->focusWidget() : nullptr; };
    // An ASSERT here returns from the lambda only; the failure still counts.
    auto key = [&](int k) {
        ASSERT_TRUE(focused());
        QTest::keyClick(focused(), Qt::Key(k));
    };
    auto rows = [&](int tag) {
        auto *t = qobject_cast<QTableView *>(driver.currentWindow()->viewForTag(tag));
        return t ? t->model()->rowCount() : -1;
    };
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        shown.push_back(name);
        QTimer::singleShot(0, &window, [&, name] {
            if (name == "alert") {
                auto *box = qobject_cast<QMessageBox *>(&window);
                alerts.push_back(box ? box->informativeText().toStdString() : "");
                QTest::keyClick(&window, Qt::Key_Return);
                return;
            }
            vl::QtWindow &w = *driver.currentWindow();
            top = &window;
            // The counter tells the two showings apart: the first types and cancels, the second
            // confirms.
            if (name == kRecipientWindowName && ++recipientShowings == 1) {
                ASSERT_EQ(focused(), w.viewForTag(kDFNameEdit));
                QTest::keyClicks(focused(), "Tanaka");
                key(Qt::Key_Tab);
                ASSERT_EQ(focused(), w.viewForTag(kDFFaxNumberEdit));
                // A formatted number is typed; the list shows it dialled, digits only, as checked
                // below.
                QTest::keyClicks(focused(), "(03) 1234-5678");
                // Return in the number field adds the entry, leaving one row.
                key(Qt::Key_Return);
                EXPECT_EQ(rows(kDFRecipientList), 1);
                auto *list = qobject_cast<QTableView *>(w.viewForTag(kDFRecipientList));
                EXPECT_EQ(list->model()->index(0, 1).data().toString(), "0312345678");
                vl::SavePicture(w, "fax-recipients-keyboard");
                // Escape cancels the window; the send stops with an alert and the dialog stays
                // open.
                key(Qt::Key_Escape);
            } else if (name == kRecipientWindowName) {
                EXPECT_EQ(rows(kDFRecipientList), 1) << "kept from the cancelled showing";
                // OK gets focus so Return activates it.
                w.viewForTag(kDFOkButton)->setFocus();
                key(Qt::Key_Return);
            } else if (name == kJobConfirmationWindowName) {
                key(Qt::Key_Return);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
            }
        });
    });
    QTest::keyClick(&dialog, Qt::Key_Return); // Send, the dialog's default button
    // The alert's informative text after the cancel.
    EXPECT_EQ(alerts, std::vector<std::string>{"Sending was cancelled. Press Send to try again."});
    // 0 is QDialog::Rejected's value: the cancelled send neither accepted nor closed the dialog.
    EXPECT_EQ(dialog.result(), 0);
    // A second Return sends again.
    QTest::keyClick(&dialog, Qt::Key_Return);
    std::erase(shown, std::string("alert"));
    EXPECT_EQ(shown, (std::vector<std::string>{kRecipientWindowName, kRecipientWindowName,
                                               kJobConfirmationWindowName}));
    EXPECT_EQ(dialog.jobLine(), "dry run");
    const auto &sent = dialog.sentOptions();
    // The item key of the typed recipient, with the number as dialled.
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        std::pair<std::string, std::string>(
                            "com.vantorel.kqd.printsettings.DFRecipientListItemKeyTicket0",
                            "FAEN=0312345678{20}{30}{7VGFuYWth}{}comment")),
              sent.end());
}

void FaxDialogTest::showThePhonebookWindow(const std::string &suffix) {
    AddSatoToTheBook();
    vl::PhonebookWindow book(driver);
    std::string error;
    ASSERT_TRUE(book.open({.ppd = ppd}, &error)) << error;
    auto bundle = vl::Bundle::Open(VL_PLUGIN_BUILD_DIR "/fax_panels.plugin");
    ASSERT_TRUE(bundle);
    vl::LayoutRules rules{vl::LocalisationKeys(*bundle), true};
    std::vector<std::string> shown;
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        shown.push_back(name);
        QTimer::singleShot(0, &window, [&, name] {
            // Only the phone book window is expected here; anything else fails and is closed.
            if (name != kPhonebookWindowName) {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
                return;
            }
            vl::QtWindow &w = *driver.currentWindow();
            auto *table = qobject_cast<QTableView *>(w.viewForTag(kPBBookList));
            ASSERT_TRUE(table);
            ASSERT_GE(table->model()->rowCount(), 1);
            // Column 1 holds the name; Sato is the first row.
            EXPECT_EQ(table->model()->index(0, 1).data().toString(), "Sato");
            EXPECT_EQ(table->model()->rowCount(), 3) << "Sato, Ito, and the group Sales";
            EXPECT_EQ(vl::CheckLayout(w, rules), std::vector<std::string>{});
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(0, 0)).center());
            click(kPBAddToListButton);
            auto *picked = qobject_cast<QTableView *>(w.viewForTag(kPBPickedList));
            ASSERT_TRUE(picked);
            // Add copies the selected entry to the picked list.
            EXPECT_EQ(picked->model()->rowCount(), 1);
            vl::SavePicture(w, "phonebook" + suffix);
            // Cancel closes the window; run still returns true below.
            click(kPBCancelButton);
        });
    });
    EXPECT_TRUE(book.run(&error)) << error;
    EXPECT_EQ(shown, std::vector<std::string>{kPhonebookWindowName});
}

TEST_F(FaxDialogTest, ThePhonebookWindowOnItsOwn) {
    showThePhonebookWindow("");
}

TEST_F(FaxDialogTest, ThePhonebookWindowInJapanese) {
    vl::ScopedLanguage japanese("ja");
    showThePhonebookWindow("-ja");
}

// Import from the phone book window: the kind of file preset, vCard and LDIF
// offered, the same import and report as vlphonebook import; a plain CSV
// file is refused in words a person understands.
TEST_F(FaxDialogTest, ThePhonebookWindowImportsAVCardAndReportsIt) {
    vl::test::TempDir folder;
    // XDG_DATA_HOME points to a temporary folder so a fresh book is made there, starting with
    // exactly three rows.
    vl::test::ScopedEnv data("XDG_DATA_HOME", folder.file("data")); // a book of its own
    AddSatoToTheBook();
    const std::string card = folder.file("yamada.vcf");
    const std::string plain = folder.file("plain.csv");
    // vCard lines end in CR LF.
    std::ofstream(card) << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Yamada Hanako\r\n"
                           "TEL;TYPE=fax:(03) 5555-1234\r\nEND:VCARD\r\n";
    std::ofstream(plain) << "name,fax\nKato,0377778888\n";

    vl::PhonebookWindow book(driver);
    std::string error;
    ASSERT_TRUE(book.open({.ppd = ppd}, &error)) << error;
    QStringList offered;
    QString preset;
    std::vector<std::string> reports;
    std::vector<QMessageBox::Icon> icons;
    int rowsAfter = 0;
    // Set before each Import click so the import window and the open panel know which file this
    // turn is about.
    std::string file; // the one the open panel picks
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        QTimer::singleShot(0, &window, [&, name] {
            if (name == kPhonebookWindowName) {
                auto *table =
                    qobject_cast<QTableView *>(driver.currentWindow()->viewForTag(kPBBookList));
                // Each Import click runs the import window, the open panel and the report alert
                // inside it, so one import is done before the next starts.
                for (const char *f : {card.c_str(), plain.c_str()}) {
                    file = f;
                    click(kPBImportButton);
                }
                // Rows are counted after both imports, before Cancel closes the window.
                rowsAfter = table->model()->rowCount();
                click(kPBCancelButton);
            } else if (name == kImportWindowName) {
                auto *kinds =
                    qobject_cast<QComboBox *>(driver.currentWindow()->viewForTag(kIMDataTypePopup));
                ASSERT_TRUE(kinds);
                // The entry shown before any choice is the preset.
                preset = kinds->currentText();
                offered.clear();
                for (int i = 0; i < kinds->count(); ++i)
                    offered << kinds->itemText(i);
                // The kind is picked by the file's extension; the CSV file is offered as a CSV
                // file.
                int pick = kinds->findText(file.ends_with(".vcf") ? "vCard file (.vcf)"
                                                                  : "CSV file (.csv)");
                ASSERT_GE(pick, 0);
                kinds->setCurrentIndex(pick);
                // setCurrentIndex does not emit activated, which Qt sends for a user's choice
                // only, so it is emitted here as a person's pick would.
                emit kinds->activated(pick);
                // Return triggers the import window's default button.
                QTest::keyClick(driver.currentWindow(), Qt::Key_Return);
            } else if (name == "openPanel") {
                auto &panel = static_cast<QFileDialog &>(window);
                // The offered name filters must include the file's extension, so the chosen kind
                // set the filter.
                EXPECT_TRUE(panel.nameFilters().join(' ').contains(
                    QString::fromStdString(std::filesystem::path(file).extension().string())));
                panel.selectFile(QString::fromStdString(file));
                static_cast<QDialog &>(panel).accept();
            } else if (name == "alert") {
                auto &box = static_cast<QMessageBox &>(window);
                // Text and informative text are joined so one find searches both.
                reports.push_back((box.text() + "\n" + box.informativeText()).toStdString());
                icons.push_back(box.icon());
                QDir().mkpath(VL_WINDOW_PICTURES);
                box.grab().save(QString(VL_WINDOW_PICTURES "/phonebook-import-report-%1.png")
                                    .arg(reports.size()));
                // The default button closes the alert.
                box.defaultButton()->click();
            } else {
                ADD_FAILURE() << "unexpected " << name;
                window.close();
            }
        });
    });
    EXPECT_TRUE(book.run(&error)) << error;
    EXPECT_FALSE(preset.isEmpty()) << "Import from starts with a kind of file";
    EXPECT_TRUE(offered.contains("vCard file (.vcf)") && offered.contains("LDIF file (.ldif)"))
        << offered.join(", ").toStdString();
    // One report for each import.
    ASSERT_EQ(reports.size(), 2u);
    // The card's "(03) 5555-1234" is reported as digits only.
    EXPECT_NE(reports[0].find("\"Yamada Hanako\": added: fax 0355551234"), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("1 added"), std::string::npos) << reports[0];
    EXPECT_EQ(icons[0], QMessageBox::Information);
    EXPECT_NE(reports[1].find("is not the device's address-book export"), std::string::npos)
        << reports[1];
    EXPECT_EQ(reports[1].find("Warning_"), std::string::npos) << reports[1];
    EXPECT_EQ(icons[1], QMessageBox::Warning) << "a refused file is no error of the program";
    // The refused CSV adds nothing: three rows plus the imported card make four.
    EXPECT_EQ(rowsAfter, 4) << "Sato, Ito, Yamada and the group Sales";
}

// The agent with the Qt dialog: each held job of the person's opens the fax
// dialog, answered here by clicks on its widgets.
class AgentDialogTest : public FaxDialogTest {
  protected:
    // Each test is skipped when the private scheduler or the second local user cannot be made; the
    // "fax" queue is then set up for the agent.
    void SetUp() override {
        FaxDialogTest::SetUp();
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
        if (!other.ok())
            GTEST_SKIP() << other.why();
        ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
        std::ostringstream out, err;
        ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str() << cupsd.log();
    }
    // A job of this process's user (root), or of that local user: the queue
    // asks who is calling, so "lp -U" makes no one else's job.
    int Lp(const std::string &user = {}) {
        std::vector<std::string> argv = {"lp", "-d", "fax", "-t", "Report", cupsd.shared(document)};
        std::string out;
        // runAs submits the job as that user, so it is theirs.
        EXPECT_EQ(user.empty() ? cupsd.run(argv, &out) : cupsd.runAs(user, argv, &out), 0) << out;
        return LpJobId(out);
    }
    // Once the agent's dialog is on screen, `answer` acts on it.
    void whenDialogShown(std::function<void(vl::FaxDialog &)> answer) {
        // Queued now, the timer fires once the agent's dialog runs its event loop.
        QTimer::singleShot(0, [this, answer] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = dynamic_cast<vl::FaxDialog *>(w);
                    dialog && dialog->isVisible()) {
                    // Counts the dialogs answered, checked by the tests.
                    ++dialogs;
                    answer(*dialog);
                    return;
                }
            ADD_FAILURE() << "no fax dialog on screen";
        });
    }
    // Each held job the agent finds is shown in the Qt fax dialog through the fixture's driver.
    vl::FaxAgent agent{[this](const vl::HeldJob &job) { return vl::AskInFaxDialog(driver, job); }};
    PrivateCupsd cupsd;
    // A second local user, whose job must stay held.
    ThrowawayUser other{"vlfaxd"};
    int dialogs = 0;
};

TEST_F(AgentDialogTest, SendSetsTheRecipientsAndReleasesTheJob) {
    int mine = Lp();
    int theirs = Lp(other.name());
    ASSERT_GT(mine, 0);
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        QTimer::singleShot(0, &window, [&, name] {
            if (name == "alert") {
                QTest::keyClick(&window, Qt::Key_Return);
            } else if (name == kRecipientWindowName) {
                typeInto(kDFNameEdit, "Tanaka");
                typeInto(kDFFaxNumberEdit, "0312345678");
                click(kDFAddToButton);
                click(kDFOkButton);
            } else if (name == kJobConfirmationWindowName) {
                click(kJCOkButton);
            } else {
                ADD_FAILURE() << "unexpected " << name;
                static_cast<QWidget &>(window).close();
            }
        });
    });
    whenDialogShown([&](vl::FaxDialog &dialog) {
        // Titled with the job's document name, the fax panel in front.
        EXPECT_EQ(dialog.windowTitle(), "Report");
        ASSERT_GE(dialog.tabs()->count(), 1);
        EXPECT_NE(dialog.host()->panelOfKind(kDirectFaxKind), nullptr);
        dialog.grab().save(VL_WINDOW_PICTURES "/agent-dialog.png");
        QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    });
    std::ostringstream log;
    // One job handled: only this user's job was offered.
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str();
    EXPECT_EQ(dialogs, 1) << "only the person's own job";
    EXPECT_TRUE(cupsd.waitForJobEnd(mine, IPP_JSTATE_COMPLETED));
    std::string device = vl::test::ReadFile(cupsd.deviceFile("fax"));
    // The typed recipient reaches the device as a PJL job attribute.
    EXPECT_NE(device.find("@PJL SET JOBATTR=\"@FAEN=0312345678{20}{30}{7VGFuYWth}{}comment\""),
              std::string::npos);
    EXPECT_NE(device.find("%PDF-"), std::string::npos);
    // The other user's job is left held.
    EXPECT_EQ(cupsd.jobState(theirs), IPP_JSTATE_HELD);
}

TEST_F(AgentDialogTest, CancelInTheDialogAsksBeforeCancellingTheJob) {
    // Escape on the question keeps the job waiting; "Cancel the fax" cancels it.
    std::string answer;
    std::vector<std::string> buttons;
    driver.setShowHook([&](QWidget &window, const std::string &name) {
        QTimer::singleShot(0, &window, [&, name] {
            // Every window here must be the question box.
            auto *box = qobject_cast<QMessageBox *>(&window);
            ASSERT_TRUE(box) << name;
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            buttons.clear();
            // Cleared on each showing, so the last question's buttons remain.
            for (QAbstractButton *b : box->buttons())
                buttons.push_back(b->text().toStdString());
            // Clicks the button whose text equals `answer`; while `answer` is empty none matches
            // and Escape is pressed, which keeps the job.
            for (QAbstractButton *b : box->buttons())
                if (b->text().toStdString() == answer)
                    return QTest::mouseClick(b, Qt::LeftButton);
            QTest::keyClick(&window, Qt::Key_Escape);
        });
    });
    // Escape on the fax dialog brings up the question before anything is cancelled.
    auto escape = [](vl::FaxDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    whenDialogShown(escape);
    int waiting = Lp();
    std::ostringstream log;
    // 0 handled: the job stays held.
    EXPECT_EQ(agent.pollOnce(log), 0) << log.str();
    EXPECT_EQ(buttons, (std::vector<std::string>{"Keep waiting", "Cancel the fax"}));
    EXPECT_EQ(cupsd.jobState(waiting), IPP_JSTATE_HELD);
    // The next question is answered with its "Cancel the fax" button.
    answer = "Cancel the fax";
    whenDialogShown(escape);
    // A second agent polls the still-held job; this time its question cancels it.
    vl::FaxAgent again{[this](const vl::HeldJob &job) { return vl::AskInFaxDialog(driver, job); }};
    EXPECT_EQ(again.pollOnce(log), 1) << log.str();
    EXPECT_TRUE(cupsd.waitForJobEnd(waiting, IPP_JSTATE_CANCELED));
    // An empty device file: nothing of the cancelled job was printed.
    EXPECT_EQ(vl::test::ReadFile(cupsd.deviceFile("fax")), "");
}

TEST_F(AgentDialogTest, ASecondAgentOfThePersonEndsAtOnce) {
    int job = Lp();
    std::string lock = vl::AgentLockPath();
    EXPECT_EQ(lock, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/vlfax-agent.lock");
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The test takes the lock exclusively, without blocking, so the agent finds it held.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    std::ostringstream out, err;
    // With the lock taken the agent returns 0 with its notice, opening no dialog.
    EXPECT_EQ(vl::RunFaxAgentWithDialog({"--once"}, out, err, nullptr), 0) << err.str();
    EXPECT_EQ(out.str(), "vlfax agent: already running for this user\n");
    // Closing the descriptor releases the lock.
    close(fd);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
}

TEST(FaxDialog, PagesOfTheDocument) {
    EXPECT_EQ(vl::CountPages(VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf"), 3);
    EXPECT_EQ(vl::CountPages(VL_SOURCE_DIR "/tests/fixtures/pages/sample.ps"), 3);
    // A missing file counts as 0 pages.
    EXPECT_EQ(vl::CountPages("/nonexistent/x.pdf"), 0);
    // A name with an image extension, here in upper case, counts as one page, unlike the missing
    // PDF above.
    EXPECT_EQ(vl::CountPages("photo.JPG"), 1);
}

} // namespace
