// The print type panel through the loaded bundle: offering, checks and
// messages, ticket values, preferences.
#include <sys/stat.h>

#include "panels/account/tests/account_fixture.h"
#include "panels/common/ticket_cipher.h"

namespace account_test {
namespace {

using namespace vl::script;

// Inverts what SetValueToTicketWithVSPEnc writes: the base64 text back to bytes, then VSPEncrypt
// over those bytes once more, which these tests expect to return the plain text. Any failing step
// answers "<bad>", so a broken ticket value fails the comparison instead of crashing the test.
std::string Decrypt(const std::string &b64) {
    unsigned char bin[256];
    int len = 0;
    if (VSPB64ToBin(b64.data(), int(b64.size()), bin, &len, sizeof bin) != 0)
        return "<bad>";
    unsigned char plain[256];
    int plainLen = 0;
    if (VSPEncrypt(bin, len, plain, &plainLen, sizeof plain) != 0)
        return "<bad>";
    return std::string(reinterpret_cast<char *>(plain), size_t(plainLen));
}

TEST_F(AccountPanelsTest, BundleOffersBothPanelsWithTheirKindsAndNames) {
    Open();
    ASSERT_NE(jba, nullptr);
    ASSERT_NE(printType, nullptr);
    EXPECT_EQ(panels[0]->panelKind(), "com.vantorel.q9.pde.AccountKind");
    EXPECT_EQ(panels[1]->panelKind(), "com.vantorel.q9.pde.PrintTypeKind");
    EXPECT_EQ(printType->panelName(), "Print Type");
    EXPECT_EQ(jba->panelName(), "Job Accounting");
    // rfind with position 0 can only match at the start, so this checks that the version text
    // begins with "ver.1.0", whatever follows.
    EXPECT_EQ(W(printType, printTypeVersionStringStaticTag)->text().rfind("ver.1.0", 0), 0u);
}

TEST_F(AccountPanelsTest, PanelsAreOfferedOnlyWithTheirAttributeAndResources) {
    // No attribute: no panel of that kind.
    Open({{"VLXAccountingSettings", ""}}, 1);
    EXPECT_EQ(jba, nullptr);
    // The nib checked is the nib the panel loads: no "PrintType_Tesmora00" ships.
    Reopen({{"VLXPrintTypeSettings", "\"Tesmora00-A\""}}, 1);
    EXPECT_EQ(printType, nullptr);
    // Only the print type panel is missing after reopening; the accounting panel is offered again.
    EXPECT_NE(jba, nullptr);
}

TEST_F(AccountPanelsTest, ProductTypeFollowsTheProductTable) {
    PrintTypePDE panel(nullptr, nullptr);
    // Indices outside the five-entry product table fall back to 0: 4 and 0 keep their value, while
    // 5 (one past the end) and -1 both give 0.
    for (auto [in, out] : {std::pair{4, 4}, {0, 0}, {5, 0}, {-1, 0}}) {
        panel.setPDEType(in);
        EXPECT_EQ(panel.getPDEType(), out) << in;
    }
    // The table has five entries, so 4 is its last valid index.
    ASSERT_EQ(getPTProductInfoCont(), 5);
    EXPECT_STREQ(getPTProductInfoPtr()[4].product, "Tesmora00");
    EXPECT_STREQ(getPTProductInfoPtr()[4].nib, "PrintType_Tesmora00");
    // An unknown product keeps type 0 and the Default00 nib.
    Open({{"VLXPrintTypeSettings", "\"Unknown07-A\""}});
    EXPECT_EQ(printType->getPDEType(), 0);
    EXPECT_TRUE(Print());
    // The unknown product's type 0 is also the value written to the ticket.
    EXPECT_EQ(Ticket("PrintTypeProductTypeTicketKey"), "0");
}

TEST_F(AccountPanelsTest, NoHardDiskDisablesTheListAndAStoredTypeBecomesNormal) {
    Open();
    Act(printType, {pick(printTypeListTag, 3), type(printTypeUserIDInputTag, "alice")});
    ASSERT_TRUE(Print());
    // The ticket value is the list index plus one: index 3 writes "4", index 1 writes "2" below,
    // and the forced index 0 writes "1".
    EXPECT_EQ(Ticket("PrintTypeTicketKey"), "4");
    // The stored type from the print above is still in the preferences, yet without a hard disk
    // the panel must show and print index 0.
    Reopen({{"DefaultVLHardDisk", "False"}});
    for (int tag : {printTypeListTag, printTypeUserIDInputTag, printTypeUserPasswordInputTag,
                    printTypeDocumentNameInputTag, printTypeListStaticTag})
        EXPECT_FALSE(W(printType, tag)->isEnabled()) << tag;
    // The list is disabled and reset to its first item, not left on the stored index 3.
    EXPECT_EQ(W(printType, printTypeListTag)->indexOfSelectedItem(), 0);
    ASSERT_TRUE(Print());
    EXPECT_EQ(Ticket("PrintTypeTicketKey"), "1");
}

TEST_F(AccountPanelsTest, UserIDChecksAndTheirMessages) {
    Open();
    // Sample print with an empty user ID: switching is allowed, printing is refused.
    Act(printType, {pick(printTypeListTag, 2)});
    EXPECT_EQ(W(printType, printTypeListTag)->indexOfSelectedItem(), 2);
    EXPECT_FALSE(Print());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Enter a user ID."});
    EXPECT_EQ(driver.alerts()[0].alert.style, vl::AlertStyle::warning);
    EXPECT_NE(driver.alerts()[0].alert.iconPath.find("AlertIcon.png"), std::string::npos);
    // A refused print writes nothing under the ticket key.
    EXPECT_EQ(settings.value(Key("PrintTypeTicketKey")), std::nullopt);

    // Spaces only: printing is refused with "Message43".
    driver.clearRecords();
    Act(printType, {type(printTypeUserIDInputTag, "   ")});
    EXPECT_FALSE(Print());
    std::string message43 = "The user ID must hold 1 to 24 ASCII letters, digits or symbols and "
                            "may not be only spaces.";
    EXPECT_EQ(Messages(), std::vector<std::string>{message43});

    // Switching the type while the enabled user ID holds spaces is refused.
    driver.clearRecords();
    Act(printType, {pick(printTypeListTag, 1)});
    // The list stays on index 2, the sample print picked above.
    EXPECT_EQ(W(printType, printTypeListTag)->indexOfSelectedItem(), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{message43});

    // A 25th character is refused with a beep.
    driver.clearRecords();
    Act(printType, {type(printTypeUserIDInputTag, std::string(25, 'u'))});
    // Typing 25 characters keeps the first 24, and the one refused character causes exactly one
    // beep.
    EXPECT_EQ(W(printType, printTypeUserIDInputTag)->text(), std::string(24, 'u'));
    EXPECT_EQ(driver.beeps(), 1);
}

TEST_F(AccountPanelsTest, SecurePrintWritesTheTicketWithTheEncryptedPassword) {
    Open();
    Act(printType,
        {pick(printTypeListTag, 1), type(printTypeUserIDInputTag, "alice"),
         type(printTypeUserPasswordInputTag, "12a34"), pick(printTypeDocumentNameListTag, 1),
         type(printTypeDocumentNameInputTag, "a,b")});
    // Only digits can be typed into the password.
    EXPECT_EQ(W(printType, printTypeUserPasswordInputTag)->text(), "1234");
    // The messages are printed on failure, so a refused print shows why it was refused.
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Ticket("PrintTypeTicketKey"), "2");
    EXPECT_EQ(Ticket("PrintTypeUserNameTicketKey"), "alice");
    // Picking index 1 of the document name list writes "2", the same index-plus-one rule as the
    // print type.
    EXPECT_EQ(Ticket("DocumentNameTypeTicketKey"), "2");
    // The comma forces SlashDecimalEscape, so every byte is written as '/' followed by its decimal
    // value.
    EXPECT_EQ(Ticket("DocumentNameTicketKey"), "/97/44/98");
    EXPECT_EQ(Ticket("PrintTypeProductTypeTicketKey"), "0");
    std::string password = Ticket("PrintTypePasswordTicketKey");
    EXPECT_NE(password, "1234");
    // The ticket holds the base64 of the encrypted digits, never the digits themselves.
    EXPECT_EQ(Decrypt(password), "1234");
    EXPECT_NE(settings.value(Key("DelayPrintTicketKey")), std::nullopt);

    // The user ID and types are remembered, the password is not, and the
    // preference file is private.
    std::string prefs = AllPreferenceText();
    EXPECT_NE(prefs.find("alice"), std::string::npos);
    EXPECT_EQ(prefs.find("1234"), std::string::npos);
    // Every regular file under the preference directory, at any depth, must grant read and write
    // to its owner only.
    for (auto &entry : std::filesystem::recursive_directory_iterator(dir.file("config/vantorel")))
        if (entry.is_regular_file()) {
            struct stat st {};
            ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        }
    // A fresh dialog reloads the remembered user ID and type, but its password starts empty.
    Reopen();
    EXPECT_EQ(W(printType, printTypeUserIDInputTag)->text(), "alice");
    EXPECT_EQ(W(printType, printTypeUserPasswordInputTag)->text(), "");
    EXPECT_EQ(W(printType, printTypeListTag)->indexOfSelectedItem(), 1);
}

TEST_F(AccountPanelsTest, DocumentNameRules) {
    Open();
    // Auto disables the name field, so an empty name prints.
    Act(printType, {pick(printTypeListTag, 3)});
    EXPECT_FALSE(W(printType, printTypeDocumentNameInputTag)->isEnabled());
    ASSERT_TRUE(Print());
    // A name of spaces only is accepted.
    Act(printType,
        {pick(printTypeDocumentNameListTag, 1), type(printTypeDocumentNameInputTag, "   ")});
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    // The name has no leading '/' and no apostrophe, comma or backslash, so the spaces reach the
    // ticket unescaped.
    EXPECT_EQ(Ticket("DocumentNameTicketKey"), "   ");
}

TEST_F(AccountPanelsTest, SummaryMasksThePassword) {
    Open();
    Act(printType, {pick(printTypeListTag, 1), type(printTypeUserIDInputTag, "bob"),
                    type(printTypeUserPasswordInputTag, "123")});
    ASSERT_TRUE(Print());
    vl::PlistValue summary = printType->summaryInfo();
    // Index 1 of the list is shown by its item name.
    EXPECT_EQ(summary.stringFor("Print Type").value_or(""), "Secure Print");
    // The password is masked with one character per digit: three digits give three mask
    // characters.
    EXPECT_EQ(summary.stringFor("Password").value_or(""), "\uFF65\uFF65\uFF65");
    EXPECT_EQ(summary.stringFor("User ID").value_or(""), "bob");
}

} // namespace
} // namespace account_test
