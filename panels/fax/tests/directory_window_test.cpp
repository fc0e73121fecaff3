// The office directory in the recipient window, against a private slapd:
// results as one types, Add to List through the recipient rules, Add to
// Phone Book through the entry rules, and a server that never answers.
#include <gtest/gtest.h>

#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/tests/fax_panels_fixture.h"
#include "panels/fax/windows/fax_directory_section.h"
#include "tests/support/private_slapd.h"

using namespace fax_test;
using namespace fax_test::steps;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Waits until the status widget's title contains part. The tag defaults to the recipient window's
// status; the phone book window passes its own tag.
vl::ScriptAction WaitForStatus(const std::string &part, int tag = kDFDirectoryStatus) {
    return waitUntil([part, tag](vl::Window &w) {
        return w.findWidget(tag)->title().find(part) != std::string::npos;
    });
}

} // namespace

// The directory is named "office", which is why that name fills the last column of each result
// row.
TEST_F(FaxPanelsTest, TheRecipientWindowFindsPeopleInTheOfficeDirectory) {
    PrivateSlapd server;
    if (!server.ok())
        GTEST_SKIP() << server.why();
    server.writeSettings(folders.dir().file("config"), "office");
    std::filesystem::create_directories(folders.bookFolder());
    // An empty phone book must exist so that Add to Phone Book has a file to write into.
    ASSERT_TRUE(FaxPhonebookModel::createEmptyFaxPhoneBook(folders.defaultBook()));
    Open();
    driver.onWindow(
        kRecipientWindowName,
        {check([](vl::Window &w) {
             EXPECT_FALSE(w.findWidget(kDFDirectorySearch)->isHidden());
             EXPECT_EQ(w.findWidget(kDFDirectoryStatus)->title(),
                       "Type part of a name, company or fax number to search the directory.");
         }),
         type(kDFDirectorySearch, "Example Trading"), check([](vl::Window &w) {
             // The status shows the search as running as soon as text is typed, before any answer
             // arrives.
             EXPECT_EQ(w.findWidget(kDFDirectoryStatus)->title(), "Searching the directory...");
         }),
         WaitForStatus("3 from the directory"), check([](vl::Window &w) {
             // One row per fax number: an entry with two numbers fills two rows.
             EXPECT_EQ(w.findWidget(kDFDirectoryResults)->rows(),
                       (Rows{{"Ichiro Suzuki", "Example Trading", "0355550101", "office"},
                             {"Jiro Tanaka", "Example Trading", "0311112222", "office"},
                             {"Jiro Tanaka", "Example Trading", "0333334444", "office"}}));
         }),
         select(kDFDirectoryResults, {0, 2}), press(kDFDirectoryAddToList),
         check([](vl::Window &w) {
             EXPECT_EQ(w.findWidget(kDFRecipientList)->rows(),
                       (Rows{{"Ichiro Suzuki", "0355550101"}, {"Jiro Tanaka", "0333334444"}}));
         }),
         // Hostile text finds nothing extra.
         type(kDFDirectorySearch, "*)(uid=*"), WaitForStatus("No one in the directory matches."),
         // A Japanese name goes to the phone book; the second time the entry rules refuse it.
         type(kDFDirectorySearch, "花子"), WaitForStatus("1 from the directory"),
         select(kDFDirectoryResults, {0}), press(kDFDirectoryAddToPhonebook),
         press(kDFDirectoryAddToPhonebook), press(kDFOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    // Both directory rows reach the ticket. The first item's address is followed by '{' just as a
    // typed number is.
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "2");
    EXPECT_NE(Ticket("DFRecipientListItemKeyTicket0").find("0355550101{"), std::string::npos);

    // The entry written from the directory holds the person's name, the normalised fax number and
    // the company.
    FaxPhonebookModel book;
    bool valid = false;
    ASSERT_TRUE(book.readMyFaxFile(folders.defaultBook(), &valid));
    ASSERT_EQ(book.getFaxCountByType(kFaxRecordIndividual), 1);
    const Record &entry = book.getAddrsByType(kFaxRecordIndividual)->front();
    EXPECT_EQ(entry.text(Name_Key), "佐藤 花子");
    EXPECT_EQ(entry.text(Address_Key), "+81312345678");
    EXPECT_EQ(entry.text(Company_Key), "東京商事");
    // The refusal names the person in the directory's one-line form, and only its start is fixed.
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts()[0].alert.informativeText.rfind(
                  "佐藤 花子 (東京商事) <+81312345678> was not added to the phone book: ", 0),
              0u)
        << driver.alerts()[0].alert.informativeText;
}

// The search runs while the window still accepts typed recipients. A directory that never answers
// shows a timeout in the status and does not block sending.
TEST_F(FaxPanelsTest, ADirectoryThatDoesNotAnswerIsNamedAndTheWindowGoesOn) {
    SilentServer silent;
    std::filesystem::create_directories(folders.dir().file("config/vantorel/directories"));
    WriteFile(folders.dir().file("config/vantorel/directories/office.conf"),
              "uri = " + silent.uri() + "\nbase = dc=x\ntime_limit = 1\n");
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({{type(kDFDirectorySearch, "Suzuki")},
                          // The window takes typed recipients while the search waits.
                          Fax("Tanaka", "0312345678"),
                          {check([](vl::Window &w) {
                               // While the search still waits, the typed recipient is already in
                               // the list.
                               EXPECT_EQ(w.findWidget(kDFDirectoryStatus)->title(),
                                         "Searching the directory...");
                               EXPECT_EQ(w.findWidget(kDFRecipientList)->rows().size(), 1u);
                           }),
                           WaitForStatus("did not answer within 1 s"), press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
}

// When no directory is configured the search field, results and Add to List are all hidden.
TEST_F(FaxPanelsTest, WithoutADirectoryTheSectionIsHidden) {
    Open();
    driver.onWindow(
        kRecipientWindowName,
        {check([](vl::Window &w) {
             for (int tag : {kDFDirectorySearch, kDFDirectoryResults, kDFDirectoryAddToList})
                 EXPECT_TRUE(w.findWidget(tag)->isHidden());
         }),
         press(kDFCancelButton)});
    Print();
    EXPECT_EQ(driver.problems(), "");
}

// Look Up opens the phone book window, which runs its own script before the recipient window's OK.
TEST_F(FaxPanelsTest, ThePhonebookWindowTakesDirectoryResultsIntoItsPicksAndTheBook) {
    PrivateSlapd server;
    if (!server.ok())
        GTEST_SKIP() << server.why();
    server.writeSettings(folders.dir().file("config"), "office");
    std::filesystem::create_directories(folders.bookFolder());
    ASSERT_TRUE(FaxPhonebookModel::createEmptyFaxPhoneBook(folders.defaultBook()));
    Open();
    // Look Up opens the phone book window before OK, so that window's script runs first.
    driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), press(kDFOkButton)});
    driver.onWindow(kPhonebookWindowName,
                    {type(kPBDirectorySearch, "Suzuki"),
                     WaitForStatus("1 from the directory", kPBDirectoryStatus),
                     select(kPBDirectoryResults, {0}), press(kPBDirectoryAddToList),
                     press(kPBDirectoryAddToPhonebook), check([](vl::Window &w) {
                         // Add to List fills the window's picked list and Add to Phone Book fills
                         // its book list. After OK the picked entry reaches the recipient ticket.
                         EXPECT_EQ(w.findWidget(kPBPickedList)->rows().size(), 1u);
                         const auto &rows = w.findWidget(kPBBookList)->rows();
                         ASSERT_EQ(rows.size(), 1u);
                         EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), "Ichiro Suzuki"),
                                   rows[0].end());
                     }),
                     press(kPBOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
    EXPECT_NE(Ticket("DFRecipientListItemKeyTicket0").find("0355550101{"), std::string::npos);
}
