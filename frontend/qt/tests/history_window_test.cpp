// The fax history window with a full journal's worth of faxes, pictured.
#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <filesystem>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "frontend/qt/history_window.h"
#include "vlfax/fax_history.h"

namespace {

// Builds exactly kJournalLimit entries, with entry i's job number and time both falling as i
// rises, so row r of the newest-first table is entry r. The count check of 1000 rows holds only
// while the limit is 1000.
TEST(HistoryWindow, AThousandFaxesNewestFirstWithTheirStates) {
    const char *const names[] = {"Tanaka", "Sato", "Ito", "Watanabe", "Yamamoto"};
    std::vector<vl::HistoryEntry> entries;
    for (int i = 0; i < int(vl::kJournalLimit); ++i) {
        vl::HistoryEntry e;
        // Every seventh entry, starting with entry 0, goes to the second queue; the rest share
        // one.
        e.fax.queue = i % 7 ? "fax" : "fax-2f";
        e.fax.job = 2000 - i;
        e.fax.time = 1797180000L - i * 600L;
        // Entries with i divisible by 3 carry a full path, so row 0 and row 3 test that only the
        // file name is shown.
        e.fax.title = i % 3 ? "Quote " + std::to_string(i) + ".pdf" : "/home/k/Invoices/March.pdf";
        // Entry i gets 1 + i % 4 recipients, with names rotating from index i. For i = 3 that
        // gives Watanabe, Yamamoto, Tanaka, Sato, all with the number "03" followed by 5550003, as
        // row 3 expects.
        for (int r = 0; r <= i % 4; ++r)
            e.fax.recipients.push_back({names[(i + r) % 5], "03" + std::to_string(5550000 + i)});
        e.job.id = e.fax.job;
        e.job.queue = e.fax.queue;
        e.job.pages = 1 + i % 9;
        // The states cycle every six entries: rows 0 and 1 completed, 2 stopped, 3 canceled, 4
        // processing, 5 held. These are the rows the state column checks read.
        static const int states[] = {IPP_JSTATE_COMPLETED,  IPP_JSTATE_COMPLETED,
                                     IPP_JSTATE_STOPPED,    IPP_JSTATE_CANCELED,
                                     IPP_JSTATE_PROCESSING, IPP_JSTATE_HELD};
        e.job.state = states[i % 6];
        // Set on every entry, including the held one at i % 6 == 5 that row 5 checks.
        e.job.heldIndefinitely = true;
        // Every job carries the message, but row 0's exact text shows that a completed job does
        // not add it; only the stopped row 2 is expected to show it.
        e.job.message = "The fax number in the phone option has a character a fax number "
                        "cannot have. Nothing was sent.";
        // Entries 10, 21, 32 and so on lose their job record entirely. Row 10, which would
        // otherwise be processing, must read as no longer listed.
        if (i % 11 == 10)
            e.job = {}; // forgotten by the scheduler
        entries.push_back(e);
    }
    vl::HistoryWindow window(vl::HistoryRows(entries));
    window.show();
    QTableWidget *table = window.table();
    // Asserted rather than expected, because the item lookups below would dereference missing
    // rows.
    ASSERT_EQ(table->rowCount(), 1000);
    EXPECT_EQ(table->item(0, 2)->text(), "2000") << "newest first";
    EXPECT_EQ(table->item(0, 6)->text(), "handed to the printer");
    EXPECT_EQ(table->item(2, 6)->text().toStdString(),
              "failed: The fax number in the phone option has a character a fax number cannot "
              "have. Nothing was sent.");
    EXPECT_EQ(table->item(3, 6)->text(), "cancelled");
    EXPECT_EQ(table->item(5, 6)->text(), "waiting for recipients");
    EXPECT_EQ(table->item(10, 6)->text(), "no longer listed by the print system");
    EXPECT_EQ(table->item(0, 5)->text(), "March.pdf") << "the document's name, not its folder";
    EXPECT_EQ(table->item(3, 3)->text().toStdString(),
              "Watanabe <035550003>, Yamamoto <035550003>, Tanaka <035550003>, Sato <035550003>");
    // Every column starts inside the window.
    for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_LT(table->horizontalHeader()->sectionViewportPosition(c), table->viewport()->width())
            << c;
    // Send Again: the selected fax and the document picked; not for a fax
    // whose recipients are unknown.
    std::vector<std::pair<int, std::string>> asked;
    // The callback records which row and which document it was asked to send, so the test can
    // compare them after the click.
    window.setSendAgain([&](int row, const std::string &file) { asked.push_back({row, file}); });
    // The chooser answers a fixed path, so the click below needs no panel to be answered.
    window.setDocumentChooser([] { return std::string("/home/k/April.pdf"); });
    EXPECT_FALSE(window.sendAgainButton()->isEnabled()) << "nothing selected";
    // Row 1 is entry 1, with two recipients, so Send Again must become available.
    table->selectRow(1);
    ASSERT_TRUE(window.sendAgainButton()->isEnabled());
    window.sendAgainButton()->click();
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{1, "/home/k/April.pdf"}}));
    // A default entry with only its queue set has no recipients at all.
    std::vector<vl::HistoryEntry> unknown(1);
    unknown[0].fax.queue = "fax";
    vl::HistoryWindow bare(vl::HistoryRows(unknown));
    // A callback is installed so that the disabled button below can only be due to the missing
    // recipients.
    bare.setSendAgain([](int, const std::string &) {});
    bare.table()->selectRow(0);
    EXPECT_FALSE(bare.sendAgainButton()->isEnabled()) << "no recipients to send to again";
    // The folder must exist first, or saving the grabbed picture fails.
    std::filesystem::create_directories(VL_WINDOW_PICTURES);
    EXPECT_TRUE(window.grab().save(VL_WINDOW_PICTURES "/fax-history.png"));
}

} // namespace
