// The recipient cases (tests/support/recipient_cases.h) as a person meets
// them in the recipient window: the window's first answer to each case; and
// recipients a print asks for through its session instead of the window.
#include "panels/fax/tests/fax_panels_fixture.h"

#include "panels/fax/recipients/fax_recipient_request.h"
#include "tests/support/recipient_cases.h"

using namespace fax_test;
using namespace recipient_cases;
using namespace vl::script;

namespace {

// Key passed to Ticket at the end of the second test to read back what the print wrote for the
// first recipient list item.
const std::string kItem0 = "DFRecipientListItemKeyTicket0";

// A person who cancels every question (the command line takes no duplicate).
class CancellingPerson : public vl::ScriptedDriver {
  public:
    // Answers every alert with its last button (index buttons.size() - 1, so button 2 of three),
    // then lets ScriptedDriver::runAlert run it and returns that result, which is where the alert
    // gets recorded for alerts() below.
    int runAlert(const vl::Alert &alert) override {
        answerAlert(int(alert.buttons.size()) - 1);
        return ScriptedDriver::runAlert(alert);
    }
};

// Builds the phone book the book recipients are picked from: a new empty file, every kBook entry
// as an individual, then one group named kBookGroup holding all of them, saved and returned by
// path. The EXPECT_TRUE checks do not stop the function, so a failed create or save still returns
// the path.
std::string WriteCaseBook(const TempDir &dir) {
    std::string path = dir.file("cases.gap");
    EXPECT_TRUE(FaxPhonebookModel::createEmptyFaxPhoneBook(path));
    FaxPhonebookModel book;
    book.usePhonebookFile(path);
    Record::List members;
    for (const auto &entry : kBook) {
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, entry.name);
        e.set(Address_Key, entry.address);
        e.set(AddressType_Key, entry.addressType);
        // Keeps what addFaxRecordsToPBByType returns for each individual, in kBook order, so the
        // group's EntryList names exactly the entries just added.
        members.push_back(book.addFaxRecordsToPBByType(e, kFaxRecordIndividual));
    }
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, kBookGroup);
    // The member count goes in as a decimal string; three kBook entries give "3", matching the
    // list set on the next line.
    g.set(EntryNum_Key, std::to_string(members.size()));
    g.setList(EntryList_Key, members);
    book.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    EXPECT_TRUE(book.saveMyFaxData());
    return path;
}

// Maps a recipient kind to its item index in the category popup. Any kind other than ipFax or
// speedDial falls to the plain fax item; book recipients never reach this because they take the
// look-up path.
int Category(Recipient::Kind kind) {
    return kind == Recipient::ipFax       ? kFaxCategoryIPFax
           : kind == Recipient::speedDial ? kFaxCategorySpeedDial
                                          : kFaxCategoryFax;
}

// For each case: set the device options, open with the case's PPD options, script the recipient
// window for every recipient, run shouldPrint under the scripted person, then compare the first
// thing the window said (or, when nothing was said, the recipient list) with the case's expected
// answer.
TEST_F(FaxPanelsTest, TheRecipientCasesInTheWindow) {
    const std::string book = WriteCaseBook(folders.dir());
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        // Every option in kDeviceOptions is written for every case, as nullopt when the case does
        // not name it, so a value set by an earlier case does not leak into this one.
        for (const std::string &option : kDeviceOptions) {
            auto value = c.device.find(option);
            SetDeviceOption(option,
                            value == c.device.end() ? std::nullopt : std::optional(value->second));
        }
        Open(c.ppd);
        CancellingPerson person;
        std::optional<Answer> first;
        // Only the first answer is kept; later refusals, which often follow from the first, are
        // dropped.
        auto answer = [&first](Answer a) {
            if (!first)
                first = std::move(a);
        };
        // What the window said last: a beep while typing, or an alert.
        auto observe = [&](std::string typed) {
            // typed is captured by value because the check runs later, when the window plays the
            // script, after this call has returned.
            return check([&, typed](vl::Window &) {
                // The beep count is checked before the alerts, so a field that refused typing is
                // reported as such even when an alert follows later in the same step.
                if (person.beeps() > 0)
                    answer({Answer::fieldRefuses, typed});
                else if (!person.alerts().empty())
                    answer({Answer::message, person.alerts()[0].alert.informativeText});
            });
        };
        // The VLReEnter option in the case's PPD options decides whether each Add To goes through
        // the number-confirmation window.
        const bool reEnter = c.ppd.count("VLReEnter") > 0;
        std::vector<vl::ScriptAction> steps;
        bool bookOpened = false;
        for (const Recipient &r : c.recipients) {
            // A book recipient is chosen through the phone book window: the look-up button must be
            // enabled, then a script for that window picks the matching row.
            if (r.kind == Recipient::book) {
                steps.push_back(check([&](vl::Window &w) {
                    if (!w.findWidget(kDFLookUpButton)->isEnabled())
                        answer({Answer::notOffered, ""});
                }));
                std::vector<vl::ScriptAction> inBook;
                // The book file is opened through the panel only for the first book recipient of a
                // case; later ones find it already loaded.
                if (!bookOpened) {
                    person.answerPanel(book);
                    inBook.push_back(press(kPBOpenButton));
                    bookOpened = true;
                }
                inBook.push_back(check([&, r](vl::Window &w) {
                    vl::Widget *list = w.findWidget(kPBBookList);
                    // A row matches when its first or second column equals the recipient's number;
                    // the first match is selected, and no match reports notOffered.
                    for (size_t i = 0; i < list->rows().size(); ++i)
                        if (list->rows()[i][0] == r.number || list->rows()[i][1] == r.number) {
                            list->selectRows({int(i)});
                            return;
                        }
                    answer({Answer::notOffered, ""});
                }));
                inBook.insert(inBook.end(),
                              {press(kPBAddToListButton), observe(""), press(kPBOkButton)});
                person.onWindow(kPhonebookWindowName, inBook);
                steps.push_back(press(kDFLookUpButton));
                continue;
            }
            const int category = Category(r.kind);
            // The category is refused (notOffered) when Add To is disabled, the item cannot be
            // selected, or the popup is disabled and stuck on another item; otherwise a different
            // item is selected and its action sent, so the window reacts as to a click.
            steps.push_back(check([&, category](vl::Window &w) {
                vl::Widget *popup = w.findWidget(kDFCategoryPopup);
                if (!w.findWidget(kDFAddToButton)->isEnabled() ||
                    !popup->isItemSelectable(category) ||
                    (!popup->isEnabled() && popup->indexOfSelectedItem() != category)) {
                    answer({Answer::notOffered, ""});
                } else if (popup->indexOfSelectedItem() != category) {
                    popup->selectItem(category);
                    popup->sendAction();
                }
            }));
            // A speed dial takes only its number; other kinds type name then number, each followed
            // by an observe so a field that refuses reports exactly the text typed into it.
            if (r.kind == Recipient::speedDial) {
                steps.insert(steps.end(), {type(kDFSpeedDialEdit, r.number), observe(r.number)});
            } else {
                steps.insert(steps.end(), {type(kDFNameEdit, r.name), observe(r.name),
                                           type(kDFFaxNumberEdit, r.number), observe(r.number)});
            }
            // With re-entry on, a recipient with no second number records the confirmation
            // window's number label as numberAgain and cancels; one with a second number types it,
            // confirms, observes the result, then cancels.
            if (reEnter && !r.again)
                person.onWindow(
                    kNumberConfirmWindowName,
                    {check([&](vl::Window &w) {
                         answer({Answer::numberAgain, w.findWidget(kNCNumberLabel)->text()});
                     }),
                     press(kNCCancelButton)});
            else if (reEnter)
                person.onWindow(kNumberConfirmWindowName,
                                {type(kNCNumberEdit, *r.again), press(kNCOkButton), observe(""),
                                 press(kNCCancelButton)});
            steps.insert(steps.end(), {press(kDFAddToButton), observe("")});
        }
        // The recipient window is always cancelled, so shouldPrint is expected to return false
        // whatever was added.
        steps.push_back(press(kDFCancelButton));
        person.onWindow(kRecipientWindowName, steps);
        {
            // The person drives the UI only inside this scope, for the duration of shouldPrint.
            vl::ScopedUIDriver use(person);
            EXPECT_FALSE(fax->shouldPrint());
        }
        std::string addresses;
        // Joins the recipients' addresses with ", ", e.g. two recipients "0311" and "0322" give
        // "0311, 0322".
        for (const Record &r : Recipients().getFaxPBRecipientModelPtr()->getRecipientArray())
            addresses += (addresses.empty() ? "" : ", ") + r.text(Address_Key);
        // A taken case expects the window to have said nothing, and the added addresses must equal
        // the case's text.
        if (c.answer.kind == Answer::taken) {
            EXPECT_FALSE(first) << first->text;
            EXPECT_EQ(addresses, c.answer.text);
            continue;
        }
        ASSERT_TRUE(first) << addresses;
        EXPECT_EQ(first->kind, c.answer.kind) << first->text;
        // notOffered answers carry empty text, so only their kind is compared.
        if (c.answer.kind != Answer::notOffered) {
            EXPECT_EQ(first->text, c.answer.text);
        }
    }
}

} // namespace

namespace {

// Wraps recipient dictionaries into the request shape: a dictionary whose kRequestRecipientsKey
// holds the array.
vl::PlistValue Request(std::vector<vl::PlistValue> recipients) {
    vl::PlistValue request = vl::PlistValue::dict();
    request.set(kRequestRecipientsKey, vl::PlistValue(vl::PlistValue::Array(recipients)));
    return request;
}

// One typed recipient as a request entry: category index, name and number.
vl::PlistValue Typed(int category, const std::string &name, const std::string &number) {
    vl::PlistValue r = vl::PlistValue::dict();
    r.set(kRequestCategoryKey, category);
    r.set(kRequestNameKey, name);
    r.set(kRequestNumberKey, number);
    return r;
}

std::string StopText(const vl::PrintSession &session) {
    vl::PlistValue stop;
    if (session.dataItem(vl::kPrintStopItem, stop) != vl::kNoErr)
        return "<none>";
    return stop.stringFor(vl::kPrintStopTextKey).value_or("");
}

TEST_F(FaxPanelsTest, RequestedRecipientsTakeThePlaceOfTheWindow) {
    Open({{"VLReEnter", "On"}});
    // The again key repeats the number, standing in for the re-entry the VLReEnter option asks
    // for, so no confirmation window is needed.
    vl::PlistValue again = Typed(kFaxCategoryFax, "Tanaka", "0312345678");
    again.set(kRequestAgainKey, "0312345678");
    session.setDataItem(kRecipientRequestItem, Request({again}));
    // Only the job confirmation is shown.
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    // Only the job confirmation ran; the recipient window was never shown.
    EXPECT_EQ(driver.windowsRun(), std::vector<std::string>{kJobConfirmationWindowName});
    EXPECT_EQ(Ticket(kItem0), "FAEN=0312345678{20}{30}{7VGFuYWth}{}comment");
    EXPECT_EQ(StopText(session), "<none>");

    // Abort in the confirmation abandons the print: there is no window to go back to.
    driver.clearRecords();
    driver.onWindow(kJobConfirmationWindowName, {press(kJCAbortButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(fax->getJobStatus(), kFaxJobAbandoned);

    // A refusal stops the print before any window, with the window's text and
    // the kind a front end words itself.
    driver.clearRecords();
    // Two recipients without an again key while VLReEnter is on: the print is refused before any
    // window, and the refusal names the first recipient's number, "1".
    session.setDataItem(kRecipientRequestItem, Request({Typed(kFaxCategoryFax, "A", "1"),
                                                        Typed(kFaxCategoryFax, "B", "2")}));
    EXPECT_FALSE(Print());
    EXPECT_TRUE(driver.windowsRun().empty());
    EXPECT_TRUE(driver.alerts().empty());
    vl::PlistValue stop;
    ASSERT_EQ(session.dataItem(vl::kPrintStopItem, stop), vl::kNoErr);
    EXPECT_EQ(stop.stringFor(kRequestRefusalKindKey), kRefusalNumberNotGivenTwice);
    EXPECT_EQ(stop.stringFor(kRequestNumberKey), "1");

    // A request that is a plain string instead of a dictionary stops the print with its own text.
    session.setDataItem(kRecipientRequestItem, vl::PlistValue("nonsense"));
    EXPECT_FALSE(Print());
    EXPECT_EQ(StopText(session), "the recipient request has no list of recipients");
}

} // namespace
