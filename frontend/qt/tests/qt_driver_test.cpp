// The Qt UI driver as a person meets it: modal windows over one another,
// alerts, open and save panels, help pages and beeps. A person's acts are
// posted from the show hook and played on the Qt widgets.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "platform/bundle.h"
#include "platform/help_book.h"
#include "platform/nib.h"
#include "window_checks.h"

namespace {

// Each test loads the AllKinds fixture and plays queued acts, one per showing of a window. The
// show hook records every shown name and pops the next act in the order it was queued.
class QtDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        nib = vl::Nib::LoadFile(VL_QT_FIXTURES "/KindsBundle/Resources/AllKinds.nib", "AllKinds",
                                &error);
        ASSERT_TRUE(nib) << error;
        // The nib owns this window, so the pointer stays valid only while nib lives.
        window = nib->window();
        // What each showing does, in turn; run after the window's loop starts.
        driver.setShowHook([this](QWidget &shown, const std::string &name) {
            shownNames.push_back(name);
            // A showing with no act left gets nothing played on it; the test must stop it some
            // other way.
            if (acts.empty())
                return;
            auto act = std::move(acts.front());
            acts.erase(acts.begin());
            // The act is posted with a zero delay so that it runs once the modal loop is turning,
            // not inside the hook. It is captured by value because it was moved out of the queue,
            // and shown is the context, so the act is dropped if that widget is destroyed first.
            QTimer::singleShot(0, &shown, [act, &shown] { act(shown); });
        });
    }
    QPushButton *button(vl::QtWindow *mirror, int tag) {
        // This returns null when the tag's view is not a push button.
        return qobject_cast<QPushButton *>(mirror->viewForTag(tag));
    }

    vl::QtDriver driver;
    // Declared after driver, so it is built after the driver and destroyed before it.
    vl::ScopedUIDriver use{driver};
    std::unique_ptr<vl::Nib> nib;
    vl::Window *window = nullptr;
    // This is the queue the show hook consumes front first.
    std::vector<std::function<void(QWidget &)>> acts;
    std::vector<std::string> shownNames;
};

// The first act clicks AllKinds' button 1, which runs Confirm modally from inside its action. The
// second act clicks Confirm's button, which stops it with 5. Back in the outer action, AllKinds is
// stopped with 7.
TEST_F(QtDriverTest, ModalWindowsRunUntilTheirCodeStopsThemOneOverAnother) {
    vl::Window confirm("Confirm", "Confirm");
    confirm.setFrame({0, 0, 240, 80});
    confirm.addWidget(vl::WidgetKind::button, 1, {140, 30, 80, 30}).setTitle("Send");
    confirm.findWidget(1)->setAction([&](vl::Widget &) { confirm.stopModal(5); });
    int confirmed = 0;
    window->findWidget(1)->setAction([&](vl::Widget &) {
        confirmed = confirm.runModal(); // a window over the window
        window->stopModal(7);
    });
    QString confirmOver;
    acts.push_back([&](QWidget &) {
        // While the act runs, currentWindow is the AllKinds mirror.
        EXPECT_EQ(vl::SavePicture(*driver.currentWindow(), "driver-AllKinds-modal").empty(), false);
        QTest::mouseClick(button(driver.currentWindow(), 1), Qt::LeftButton);
    });
    acts.push_back([&](QWidget &shown) {
        confirmOver = shown.parentWidget() ? shown.parentWidget()->windowTitle() : QString();
        EXPECT_TRUE(shown.isModal());
        // currentWindow now answers the Confirm mirror, the topmost modal window.
        QTest::mouseClick(button(driver.currentWindow(), 1), Qt::LeftButton);
    });
    EXPECT_EQ(window->runModal(), 7);
    EXPECT_EQ(confirmed, 5);
    EXPECT_EQ(shownNames, (std::vector<std::string>{"AllKinds", "Confirm"}));
    EXPECT_EQ(confirmOver, "Fax Recipient");
    // Once the session ends, the headless window no longer points at a mirror and is no longer
    // modal.
    EXPECT_EQ(window->observer(), nullptr); // the mirror is gone with its session
    EXPECT_FALSE(window->isModal());
}

TEST_F(QtDriverTest, EscapeAndTheCloseBoxEndTheSessionUnlessTheCodeStoppedIt) {
    acts.push_back([](QWidget &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_EQ(window->runModal(), vl::kModalResponseAbort);
    acts.push_back([](QWidget &shown) { shown.close(); });
    EXPECT_EQ(window->runModal(), vl::kModalResponseAbort);
    // A window stopped while it was being shown does not wait for a person.
    driver.setShowHook([&](QWidget &, const std::string &) { window->stopModal(3); });
    EXPECT_EQ(window->runModal(), 3);
}

TEST_F(QtDriverTest, AModalWindowResizesFromItsDesignedSizeAndMaximizes) {
    QSize least, maximized, list;
    acts.push_back([&](QWidget &shown) {
        least = shown.minimumSize();
        // The minimum is the designed size, and the maximum is left unbounded so the window can
        // maximize.
        EXPECT_EQ(shown.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // processEvents lets the maximized geometry and the layout settle before the sizes are
        // read.
        static_cast<QDialog &>(shown).showMaximized();
        QApplication::processEvents();
        maximized = driver.currentWindow()->size();
        list = driver.currentWindow()->viewForTag(23)->size();
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    window->runModal();
    EXPECT_EQ(least, QSize(520, 430));
    EXPECT_GT(maximized.width(), 520);
    EXPECT_GT(maximized.height(), 430);
    // The list takes the room; nothing else does (nib_windows_test checks the rest).
    EXPECT_EQ(list.width() - 480, maximized.width() - 520);
}

// RunAlert answers the index of the chosen button in alert.buttons. Escape picks Cancel (2),
// Return picks the default Send Anyway (0), and clicking Edit gives 1.
TEST_F(QtDriverTest, AlertsPlaceDefaultAndCancelAsThePlatformDoesAndAnswerTheirKeys) {
    vl::Alert alert{.style = vl::AlertStyle::critical,
                    .title = "Fax",
                    .message = "The fax number is not valid.",
                    .informativeText = "Type digits only, up to 40 of them.",
                    .buttons = {"Send Anyway", "Edit", "Cancel"}};
    std::vector<std::string> order;
    acts.push_back([&](QWidget &shown) {
        auto &box = static_cast<QMessageBox &>(shown);
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        QList<QAbstractButton *> list = box.buttons();
        std::vector<QAbstractButton *> buttons(list.begin(), list.end());
        // The buttons are sorted by their left edge on screen, so order lists them from left to
        // right as shown.
        std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (auto *b : buttons)
            order.push_back(b->text().toStdString());
        EXPECT_EQ(box.defaultButton()->text(), "Send Anyway");
        // The folder is made before saving, since saving into a missing folder fails.
        QDir().mkpath(VL_WINDOW_PICTURES);
        box.grab().save(VL_WINDOW_PICTURES "/alert-critical.png");
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(vl::RunAlert(alert), 2);
    // The default and Cancel where the platform's dialogs put OK and Cancel.
    QDialogButtonBox platform(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    platform.show();
    bool okFirst =
        platform.button(QDialogButtonBox::Ok)->x() < platform.button(QDialogButtonBox::Cancel)->x();
    platform.hide();
    // This answers a title's position in order, or order.size() if it is absent.
    auto at = [&](const std::string &title) {
        return std::find(order.begin(), order.end(), title) - order.begin();
    };
    EXPECT_EQ(at("Send Anyway") < at("Cancel"), okFirst);
    EXPECT_EQ(order.size(), alert.buttons.size());
    acts.push_back([](QWidget &shown) { QTest::keyClick(&shown, Qt::Key_Return); });
    EXPECT_EQ(vl::RunAlert(alert), 0);
    acts.push_back([](QWidget &shown) {
        for (QAbstractButton *b : static_cast<QMessageBox &>(shown).buttons())
            if (b->text() == "Edit")
                b->click();
    });
    EXPECT_EQ(vl::RunAlert(alert), 1);
    // No buttons: one OK, which Escape answers too.
    acts.push_back([](QWidget &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    // An alert with no buttons gets a single OK at index 0.
    EXPECT_EQ(vl::RunAlert({.message = "Sent."}), 0);
}

TEST_F(QtDriverTest, FilePanelsOfferTheirTypesAndFolder) {
    // This is a private folder holding one file of each type the panels below offer.
    auto folder = std::filesystem::temp_directory_path() / "vl-qt-panels";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "office.csv") << "x\n";
    std::ofstream(folder / "office.gap") << "x\n";

    acts.push_back([&](QWidget &shown) {
        auto &dialog = static_cast<QFileDialog &>(shown);
        // The allowed type "csv" becomes the single name filter "*.csv".
        EXPECT_EQ(dialog.nameFilters(), QStringList{"*.csv"});
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.string());
        dialog.grab().save(VL_WINDOW_PICTURES "/open-panel.png");
        dialog.selectFile("office.csv");
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(vl::RunOpenPanel(
                  {.title = "Import", .allowedFileTypes = {"csv"}, .directory = folder.string()}),
              (folder / "office.csv").string());

    // A save panel answers the typed name as it stands.
    acts.push_back([&](QWidget &shown) {
        // The name field is looked up by the object name of Qt's own file dialog widget.
        auto *name = shown.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(name);
        // The panel opens with nameFieldValue already typed.
        EXPECT_EQ(name->text(), "Phone Book.gap");
        name->selectAll();
        // The typed name replaces the selected one; the answer is "office copy" with no extension
        // added.
        QTest::keyClicks(name, "office copy");
        // The name completer's list closes, then Save.
        if (name->completer() && name->completer()->popup()->isVisible())
            name->completer()->popup()->hide();
        // The Save button is reached through the dialog's button box.
        auto *buttons = shown.findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons);
        shown.grab().save(VL_WINDOW_PICTURES "/save-panel.png");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    EXPECT_EQ(
        vl::RunSavePanel(
            {.title = "Export", .nameFieldValue = "Phone Book.gap", .directory = folder.string()}),
        (folder / "office copy").string());

    acts.push_back([](QWidget &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    // Escaping the panel answers no path at all.
    EXPECT_EQ(vl::RunOpenPanel({.allowedFileTypes = {"gap"}, .directory = folder.string()}),
              std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST_F(QtDriverTest, HelpPagesOpenAtTheirAnchorAndFollowLinks) {
    auto bundle = vl::Bundle::Open(VL_QT_FIXTURES "/KindsBundle");
    ASSERT_TRUE(bundle);
    // Register answers 0 when the bundle's help book is registered.
    ASSERT_EQ(vl::HelpBook::Register(*bundle), 0);
    EXPECT_EQ(vl::HelpBook::GotoPage("Kinds Help", "Kinds", "schedule"), 0);
    QTextBrowser *viewer = driver.helpViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->source().fileName(), "Kinds.htm");
    EXPECT_EQ(viewer->source().fragment(), "schedule");
    // A nonzero scroll position shows the view moved to the "schedule" anchor.
    EXPECT_GT(viewer->verticalScrollBar()->value(), 0); // scrolled to the anchor
    EXPECT_EQ(viewer->documentTitle(), "Sending a fax");
    viewer->grab().save(VL_WINDOW_PICTURES "/help.png");

    // The first link, by keyboard.
    viewer->setSource(QUrl::fromLocalFile(viewer->source().toLocalFile()));
    // With focus on the viewer, Tab selects its first link and Return follows it.
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Tab);
    QTest::keyClick(viewer, Qt::Key_Return);
    EXPECT_EQ(viewer->source().fileName(), "Phonebook.htm");

    // Asking for a page the book lacks answers kFileNotFoundErr.
    EXPECT_EQ(vl::HelpBook::GotoPage("Kinds Help", "Missing", ""), vl::kFileNotFoundErr);
    vl::Beep();
    // The driver counts beeps instead of sounding them.
    EXPECT_EQ(driver.beeps(), 1);
    // This clears the registration so later tests do not find the book already registered.
    vl::HelpBook::ForgetRegistrations();
}

} // namespace
