// Records; recipient model: duplicates (the rule, and the window's question), real destination
// counts, notifications.
#include <gtest/gtest.h>

#include <thread>

#include "panels/fax/recipients/fax_pb_recipient_model.h"
#include "panels/fax/recipients/fax_recipient_rules.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/notification_center.h"
#include "platform/scripted_driver.h"

namespace {

// Builds a recipient record from the four keys these tests vary: the type number stored as text,
// the name, the address, and an address type that defaults to "0".
Record Recipient(int type, const std::string &name, const std::string &address,
                 const std::string &addressType = "0") {
    Record r;
    r.set(RecodeType_Key, std::to_string(type));
    r.set(Name_Key, name);
    r.set(Address_Key, address);
    r.set(AddressType_Key, addressType);
    return r;
}

// Each test gets a fresh model and scripted driver, and posts counts the model-changed
// notifications. The observer is declared after the model, so it is built after the model it
// watches and destroyed before it.
struct Fixture {
    FaxPBRecipientModel model;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use{driver};
    int posts = 0;
    vl::ScopedObserver observer{DFaxPhonebookRecipientModelChangedNotification, &model,
                                [this](const vl::Notification &) { ++posts; }};
};

} // namespace

TEST(Record, KeysFromAnyBufferKeepTheirTextOrderAndEquality) {
    // One buffer, reused for every key: each key must keep its own text.
    Record fromBuffer;
    // The same buffer is overwritten on each pass. A record that kept only the view would see
    // every key as the last text written, so the record must hold its own copy of each key.
    char key[16];
    for (const char *k : {"Tel", "Name", "Address", "Memo"}) {
        std::snprintf(key, sizeof key, "%s", k);
        fromBuffer.set(std::string_view(key), std::string("v-") + k);
    }
    fromBuffer.setList("RlyDestList", {"1", "2"});
    Record fromConstants;
    fromConstants.setList(RlyDestList_Key, {"1", "2"});
    for (const char *k : {Memo_Key, Address_Key, Name_Key, Tel_Key})
        fromConstants.set(k, std::string("v-") + k);
    // Keys go in here in the reverse order, and the list comes first instead of last. The records
    // must still compare equal.
    EXPECT_EQ(fromBuffer, fromConstants);
    std::vector<std::string> keys;
    for (const auto &[k, value] : fromBuffer.values())
        keys.push_back(k + (std::holds_alternative<Record::List>(value) ? "[]" : ""));
    // Keys come back sorted by text whatever the insertion order. A list value is marked with "[]"
    // so the test can check it stays a list.
    EXPECT_EQ(keys, (std::vector<std::string>{"Address", "Memo", "Name", "RlyDestList[]", "Tel"}));
    EXPECT_EQ(fromBuffer.text("Memo"), "v-Memo");
    fromBuffer.erase("Memo");
    EXPECT_FALSE(fromBuffer.has(Memo_Key));
    EXPECT_NE(fromBuffer, fromConstants);
    // Memo is put back on fromBuffer, but Tel now differs, so the records must still compare
    // unequal.
    fromConstants.set(Tel_Key, "other");
    fromBuffer.set(Memo_Key, "v-Memo");
    EXPECT_NE(fromBuffer, fromConstants);

    // Records are made on more than one thread (the agent's jobs).
    std::vector<std::thread> threads;
    // Each thread fills only its own element of made, so no record is shared. After the joins, all
    // four records must be equal.
    std::vector<Record> made(4);
    for (size_t t = 0; t < made.size(); ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < 200; ++i)
                made[t].set("Key" + std::to_string(i), std::to_string(i));
        });
    for (std::thread &t : threads)
        t.join();
    for (const Record &r : made)
        EXPECT_EQ(r, made[0]);
    EXPECT_EQ(made[0].text("Key199"), "199");
}

TEST(FaxPBRecipientModel, DuplicateRule) {
    Fixture f;
    std::vector<RecipientRefusal> asked;
    // Builds a refusal callback that records every refusal it is given and answers with take.
    auto answer = [&asked](bool take) {
        return [&asked, take](const RecipientRefusal &why) {
            asked.push_back(why);
            return take;
        };
    };
    ASSERT_TRUE(
        AddRecipient(f.model, Recipient(kPhonebook_Fax_Type, "Sato", "0311"), answer(false)));
    // A typed number equal to a phone book recipient is a duplicate; not taken when the answer
    // is no.
    EXPECT_FALSE(AddRecipient(f.model, Recipient(kNormal_Fax_Type, "Sato", "0311"), answer(false)));
    // A speed-dial record with the same name and number is not.
    EXPECT_TRUE(
        AddRecipient(f.model, Recipient(kSpeedDial_Fax_Type, "Sato", "0311"), answer(false)));
    // Another address type is not either.
    EXPECT_TRUE(
        AddRecipient(f.model, Recipient(kNormal_Fax_Type, "Sato", "0311", "4"), answer(false)));
    // The phone book, speed-dial and address-type "4" records were taken, but the declined typed
    // number was not. That gives three records and three posts.
    EXPECT_EQ(f.model.recipientCount(), 3u);
    EXPECT_EQ(f.posts, 3);
    // Only the typed number matching the phone book entry raised a question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, RecipientRefusal::Kind::question);
    EXPECT_TRUE(f.driver.alerts().empty());

    // Asked in the window: OK keeps both, Cancel leaves the list.
    auto window = [](const RecipientRefusal &why) {
        // With a null parent, the answer comes from the buttons scripted on the driver.
        return ShowRecipientRefusal(nullptr, why, "");
    };
    // The scripted answers are used in order: the first button (OK) for the next add, and the
    // second (Cancel) for the one after.
    f.driver.answerAlert(vl::kAlertFirstButton).answerAlert(vl::kAlertSecondButton);
    EXPECT_TRUE(AddRecipient(f.model, Recipient(kNormal_Fax_Type, "Sato", "0311"), window));
    EXPECT_FALSE(AddRecipient(f.model, Recipient(kNormal_Fax_Type, "Sato", "0311"), window));
    EXPECT_EQ(f.model.recipientCount(), 4u);
    EXPECT_EQ(f.posts, 4);
    ASSERT_EQ(f.driver.alerts().size(), 2u);
    const vl::Alert &a = f.driver.alerts()[0].alert;
    EXPECT_EQ(a.style, vl::AlertStyle::question);
    // Both texts stay as their ID strings. The informative text ends with the name and number in
    // parentheses.
    EXPECT_EQ(a.message, "Warning_Add_Recipient_to_List_Win_Title_ID");
    EXPECT_EQ(a.informativeText,
              "Warning_Duplicated_Recipient_to_List_Win_Content_ID (Sato, 0311)");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{"OK Button Ctrl", "Cancel Button Ctrl"}));

    // The model itself takes everything.
    f.model.addRecipient(Recipient(kNormal_Fax_Type, "Sato", "0311"));
    // Adding straight to the model skips the duplicate rule, so no alert is raised.
    EXPECT_EQ(f.model.recipientCount(), 5u);
    EXPECT_EQ(f.driver.alerts().size(), 2u);
}

TEST(FaxPBRecipientModel, ReplaceKeepsIdAndSkipsItself) {
    Fixture f;
    Record a = Recipient(kNormal_Fax_Type, "A", "1");
    a.set(Id_Key, "7");
    f.model.addRecipient(a);
    f.model.addRecipient(Recipient(kNormal_Fax_Type, "B", "2"));
    int posts = f.posts;
    auto decline = [](const RecipientRefusal &) { return false; };
    // Replacing a record by an equal one is no duplicate of itself.
    EXPECT_TRUE(ReplaceRecipient(f.model, Recipient(kNormal_Fax_Type, "A", "1"), 0, decline));
    // The replacement has no Id, yet index 0 keeps the stored Id "7".
    EXPECT_EQ(f.model.getRecipientAtIndex(0)->text(Id_Key), "7");
    // Record B at index 1 would become a duplicate. The refusal is declined, so index 0 stays A.
    EXPECT_TRUE(ReplaceRecipient(f.model, Recipient(kNormal_Fax_Type, "B", "2"), 0, decline));
    EXPECT_EQ(f.model.getRecipientAtIndex(0)->text(Name_Key), "A");
    EXPECT_FALSE(ReplaceRecipient(f.model, a, 5, decline));
    // None of the three replaces posted a notification: one was equal, one was refused and one was
    // out of range.
    EXPECT_EQ(f.posts, posts);

    f.model.removeRecipientAtIndexes({0});
    EXPECT_EQ(f.model.getRecipientAtIndex(0)->text(Name_Key), "B");
    EXPECT_EQ(f.posts, posts + 1);
    f.model.removeAllRecipient();
    f.model.removeAllRecipient();
    // The count stays at posts + 1, so clearing the last record posted nothing, and neither did
    // the second clear.
    EXPECT_EQ(f.posts, posts + 1);
    EXPECT_EQ(f.model.recipientCount(), 0u);
}

TEST(FaxPBRecipientModel, RealDestinationCounts) {
    struct {
        const char *text;
        int withKit, withoutKit;
    } cases[] = {{"0123", 1, 1},     {"12*", 10, 10},    {"**", 99, 99}, {"5**", 100, 1},
                 {"050*", 10, 1},    {"1*2", 0, 0},      {"000*", 9, 9}, {"200*", 10, 10},
                 {"20**", 100, 100}, {"99**", 100, 100}, {"", 0, 0},     {"12345", 0, 0}};
    for (auto &c : cases) {
        EXPECT_EQ(FaxPBRecipientModel::realRecipientCount(true, c.text), c.withKit) << c.text;
        EXPECT_EQ(FaxPBRecipientModel::realRecipientCount(false, c.text), c.withoutKit) << c.text;
    }
    Fixture f;
    f.model.addRecipient(Recipient(kSpeedDial_Fax_Type, "", "5**"));
    f.model.addRecipient(Recipient(kNormal_Fax_Type, "", "5**"));
    f.model.addRecipient(Recipient(kPhonebook_Fax_Type, "x", "1"));
    // With the flag, 102 = 100 + 1 + 1, so only one of the two "5**" records expands to 100.
    // Without it, each record counts 1.
    EXPECT_EQ(f.model.getRealRecipientCount(true), 102);
    EXPECT_EQ(f.model.getRealRecipientCount(false), 3);
}
