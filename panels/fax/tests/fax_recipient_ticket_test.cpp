// Recipient items: the text forms the job filter reads.
#include <gtest/gtest.h>

#include "panels/common/base_control.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "panels/fax/recipients/fax_recipient_ticket.h"
#include "platform/print_settings.h"
#include "ticket/cover_options.h"

namespace {

// Builds a Record by calling set for each key and text pair in order, so a key given twice keeps
// its last value; tests use it to state only the fields a case depends on.
Record Make(std::initializer_list<std::pair<const char *, std::string>> fields) {
    Record r;
    for (const auto &[k, v] : fields)
        r.set(k, v);
    return r;
}

TEST(RecipientItem, Forms) {
    // The three members drive the cases below: line type 0 (or none) prefixes the number with "0"
    // and type 1 with "9", and the true flag lets CommMode 1 give {21}{34}. With a default
    // context, CommMode 1 falls back to {20}{30} and no prefix is added.
    const RecipientItemContext ctx{"0", "9", true};
    std::string twenty(20, ' ');
    // Twenty three-byte characters make 60 bytes, so a cut at 36 bytes lands exactly after the
    // twelfth character.
    std::string kanji20;
    for (int i = 0; i < 20; ++i)
        kanji20 += "\xe6\xbc\xa2"; // three UTF-8 bytes each
    // A relay record on an internal line: the number becomes 9555, and the relay braces are built
    // from RlyID, Rlyprn and the destination list.
    Record relay = Make({{RecodeType_Key, "2"},
                         {AddressType_Key, "0"},
                         {Address_Key, "555"},
                         {LineType_Key, "1"},
                         {SecureorRelay_Key, "2"},
                         {RlyID_Key, "7"},
                         {Rlyprn_Key, "1"},
                         {CommMode_Key, "2"}});
    // Traced into the expected item, the relay braces read 1, 0007, 1, then 0001 0022 0333: RlyID
    // and each destination are zero-padded to four digits.
    relay.setList(RlyDestList_Key, {"1", "22", "333"});
    // Each case pairs a record with the exact item text expected. An empty text still means an
    // item was made, since the loop asserts one exists.
    struct Case {
        const char *name;
        Record record;
        std::string item;
    } cases[] = {
        {"typed fax, outside line",
         Make({{RecodeType_Key, "0"},
               {AddressType_Key, "0"},
               {Address_Key, "0312345678"},
               {LineType_Key, "0"},
               {CommMode_Key, "0"},
               {Name_Key, "Tanaka"}}),
         "FAEN=00312345678{20}{30}{7VGFuYWth}{}comment"},
        {"name cut to 36 bytes",
         Make({{RecodeType_Key, "0"},
               {AddressType_Key, "0"},
               {Address_Key, "1"},
               {Name_Key, kanji20}}),
         "FAEN=01{20}{30}{7" + Base64Encode(kanji20.substr(0, 36)) + "}{}comment"},
        {"speed dial", Make({{RecodeType_Key, "1"}, {Address_Key, "012*"}}),
         "FAEN='012*'{}comment"},
        {"IP fax",
         Make({{RecodeType_Key, "0"},
               {AddressType_Key, "4"},
               {Address_Key, "10.0.0.1"},
               {LineType_Key, "1"}}),
         "SFEN=10.0.0.1{22}{30}{}comment"},
        {"internal line, G4 with the kit",
         Make({{RecodeType_Key, "0"},
               {AddressType_Key, "0"},
               {Address_Key, "22"},
               {LineType_Key, "1"},
               {CommMode_Key, "1"}}),
         "FAEN=922{21}{34}{}comment"},
        {"relay", relay, "FAEN=9555{100071000100220333}{21}{32}{}comment"},
        {"secure send without password, F-code",
         Make({{RecodeType_Key, "2"},
               {AddressType_Key, "0"},
               {Address_Key, "1"},
               {SecureorRelay_Key, "1"},
               {MailBoxId_Key, "12"},
               {FCode_Key, "12#"}}),
         "FAEN=01{20}{30}{40012}{512#}{}comment"},
        {"secure send with password",
         Make({{RecodeType_Key, "2"},
               {AddressType_Key, "0"},
               {Address_Key, "1"},
               {SecureorRelay_Key, "1"},
               {MailBoxId_Key, "12"},
               {MailBoxPassword_Key, "1234"},
               {FCodePassword_Key, "99"}}),
         "FAEN=01{20}{30}{40012" + *EncodeStoredSecret("1234") + "}{6" + *EncodeStoredSecret("99") +
             "}{}comment"},
        {"other record type", Make({{RecodeType_Key, "5"}, {Address_Key, "1"}}), ""},
    };
    // Every case here must produce an item. The speed-dial case shows RecodeType 1 quotes the
    // address with no line prefix. The IP case shows AddressType 4 switches FAEN to SFEN and drops
    // the prefix. Secure-send cases pad MailBoxId to four digits after a 4 and append an encoded
    // password or a {5 F-code}.
    for (const Case &c : cases) {
        std::optional<std::string> item = MakeRecipientItem(c.record, ctx);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(*item, c.item) << c.name;
    }
    // G4 without the kit is mode 0.
    EXPECT_EQ(
        *MakeRecipientItem(Make({{RecodeType_Key, "0"}, {Address_Key, "1"}, {CommMode_Key, "1"}}),
                           RecipientItemContext{}),
        "FAEN=1{20}{30}{}comment");
    // Identifiers over four characters are not cut.
    EXPECT_FALSE(MakeRecipientItem(Make({{RecodeType_Key, "2"},
                                         {Address_Key, "1"},
                                         {SecureorRelay_Key, "1"},
                                         {MailBoxId_Key, "12345"}}),
                                   ctx));
}

// Each list entry becomes one numbered ticket key, holding the item text in its escaped form, plus
// one paper-size key.
TEST(RecipientTicket, ValuesAreEscapedAndAnOversizedItemRefusesTheJob) {
    vl::PrintSettings settings;
    RecipientItemContext ctx;
    std::vector<Record> list = {
        Make({{RecodeType_Key, "0"}, {AddressType_Key, "4"}, {Address_Key, "a,b"}}),
        Make({{RecodeType_Key, "1"}, {Address_Key, "7"}}),
    };
    ASSERT_EQ(WriteRecipientListToTicket(settings, list, "Letter", ctx), RecipientTicketStatus::ok);
    auto v = [&](const std::string &k) {
        return settings.value("com.vantorel.kqd.printsettings." + k).value_or("<none>");
    };
    EXPECT_EQ(v("DFRecipientPaperSizeTicket"), "LETTER");
    EXPECT_EQ(v("DFRecipientListItemKeyTicket0"),
              vl::SlashDecimalEscape("SFEN=a,b{22}{30}{}comment"));
    // The escape turns each byte into a slash and its decimal code, so "SFE" becomes /83/70/69.
    EXPECT_EQ(v("DFRecipientListItemKeyTicket0").substr(0, 9), "/83/70/69");
    EXPECT_EQ(v("DFRecipientListItemKeyTicket1"), vl::SlashDecimalEscape("FAEN='7'{}comment"));
    // Paper keywords are renamed for the ticket, for example Tabloid to LEDGER and B5 to JISB5,
    // while A4 stays A4.
    for (auto [keyword, name] : {std::pair{"Tabloid", "LEDGER"},
                                 {"Legal", "LEGAL"},
                                 {"B5", "JISB5"},
                                 {"B4", "JISB4"},
                                 {"A4", "A4"}})
        EXPECT_EQ(RecipientPaperSizeName(keyword), name);

    // An item that escapes past 1024 bytes: nothing written, the record named.
    vl::PrintSettings fresh;
    // Each of the 400 commas escapes to /44, three bytes apiece, so the item exceeds 1200 bytes
    // and is over the 1024 limit.
    list.push_back(Make(
        {{RecodeType_Key, "0"}, {AddressType_Key, "4"}, {Address_Key, std::string(400, ',')}}));
    // Starts at a value no index here could produce, so the check below proves the function wrote
    // the index.
    size_t failed = 99;
    EXPECT_EQ(WriteRecipientListToTicket(fresh, list, "A4", ctx, &failed),
              RecipientTicketStatus::itemTooLong);
    // The third record, index 2, is named. The settings stay empty even though the first two items
    // were fine, so the whole list is checked before any key is written.
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(fresh.size(), 0u);
}

} // namespace

// A company goes to the cover only when the list holds exactly one record of RecodeType 2 whose
// company has no control character. In every other case, any company already in the settings is
// removed.
TEST(RecipientTicket, TheCompanyOfOnePhoneBookRecipientGoesToTheCover) {
    const Record fromBook = Make({{RecodeType_Key, "2"},
                                  {Name_Key, "Tanaka"},
                                  {Address_Key, "0312345678"},
                                  {Company_Key, "Tanaka Works"}});
    Record typed = fromBook;
    typed.set(RecodeType_Key, "0");
    Record controlCharacter = fromBook;
    controlCharacter.set(Company_Key, "Tanaka\tWorks");
    struct Case {
        const char *name;
        std::vector<Record> list;
        const char *company; // nullptr: no option
    } cases[] = {
        {"one from the phone book", {fromBook}, "Tanaka Works"},
        {"typed", {typed}, nullptr},
        {"two", {fromBook, fromBook}, nullptr},
        {"one the cover cannot take", {controlCharacter}, nullptr},
        {"none", {}, nullptr},
    };
    for (const Case &c : cases) {
        vl::PrintSettings settings;
        // Seeds a stale company, so the cases expecting nullopt prove the writer clears the option
        // and does not just leave it untouched.
        settings.setValue(vl::cover::kToCompany, "an earlier job's");
        ASSERT_EQ(WriteRecipientListToTicket(settings, c.list, "A4", {}), RecipientTicketStatus::ok)
            << c.name;
        EXPECT_EQ(settings.value(vl::cover::kToCompany),
                  c.company ? std::optional<std::string>(c.company) : std::nullopt)
            << c.name;
    }
}
