// Control base: counted constraints, preferences and the ticket writers.
#include <gtest/gtest.h>

#include "panels/common/tests/test_panel.h"
#include "panels/common/ticket_cipher.h"

using namespace tp;
using namespace vl::script;

// Each case pairs a text with its expected output. A text that needs escaping has every byte, not
// only the offending one, written as a slash and its decimal value: "a,b" gives /97/44/98, and a
// two-byte character is escaped byte by byte. "a/b" and the empty text pass unchanged.
TEST(SlashDecimalEscape, EscapesWholeTextsThatNeedIt) {
    struct {
        const char *text;
        const char *written;
    } cases[] = {
        {"/x", "/47/120"}, {"a,b", "/97/44/98"},         {"it's", "/105/116/39/115"},
        {"a\\", "/97/92"}, {"plain text", "plain text"}, {"a/b", "a/b"},
        {"", ""},          {"\xc3\xa9,", "/195/169/44"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vl::SlashDecimalEscape(c.text), c.written) << c.text;
}

// A 3-byte character after "ab" needs 5 bytes. A limit of 4 drops it whole rather than keeping
// part of it, and a limit of 5 keeps it.
TEST(CutUTF8, NeverSplitsACharacter) {
    EXPECT_EQ(vl::CutUTF8("abc", 5), "abc");
    EXPECT_EQ(vl::CutUTF8("ab\xe6\xbc\xa2", 4), "ab");
    EXPECT_EQ(vl::CutUTF8("ab\xe6\xbc\xa2", 5), "ab\xe6\xbc\xa2");
}

class ControlTest : public PanelTest {};

// The target counts the controls that disable it and turns enabled again only when that count
// falls back to 0.
TEST_F(ControlTest, TwoDisablersMustBothReleaseTheTarget) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    vl::Widget *target = panel.view->findWidget(kTarget);
    ASSERT_TRUE(target->isEnabled());

    driver.perform(*panel.view, {press(kCheckA), press(kCheckB)});
    EXPECT_FALSE(target->isEnabled());
    EXPECT_EQ(panel.target->GetConstrainCount(), 2);
    driver.perform(*panel.view, {press(kCheckA)});
    EXPECT_FALSE(target->isEnabled()) << "B still holds it";
    driver.perform(*panel.view, {press(kCheckB)});
    EXPECT_TRUE(target->isEnabled());
    EXPECT_EQ(panel.target->GetConstrainCount(), 0);
    EXPECT_EQ(driver.problems(), "");
}

// Enable at count 0 takes the count to -1, so the next Disable only returns it to 0 and the widget
// stays enabled. After ResetControlStatus, a single Disable takes effect again.
TEST_F(ControlTest, EnableWithoutARequestLeavesTheCountBelowZero) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    CheckBox &c = *panel.item2Target;
    c.Enable();
    c.Disable();
    EXPECT_EQ(c.GetConstrainCount(), 0);
    EXPECT_TRUE(c.GetControlPtr()->isEnabled());
    panel.ResetControlStatus();
    c.Disable();
    EXPECT_FALSE(c.GetControlPtr()->isEnabled());
}

// Plain texts are escaped and digit-only texts are written as they are. A widget in the encrypt
// list is encrypted and then base64-encoded, with no escaping at all.
TEST_F(ControlTest, TicketTextsAreEscapedAndSecretsEncryptedNeverEscaped) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    panel.view->findWidget(kTarget)->setText("a,b");
    panel.view->findWidget(kPassword)->setText("/1,2");
    panel.view->findWidget(kDigits)->setText("123");
    panel.SetValueFromUIToControl();
    // Names the widgets whose ticket values are encrypted rather than escaped.
    const EncryptList secrets = {panel.view->findWidget(kPassword)};
    EXPECT_EQ(panel.SetValueToTicket(&settings, false, &secrets), 0);

    EXPECT_EQ(settings.value(VL_TICKET_KEY("TargetTicket")), "/97/44/98");
    EXPECT_EQ(settings.value(VL_TICKET_KEY("DigitsTicket")), "123");
    EXPECT_EQ(settings.value(VL_TICKET_KEY("CheckATicket")), "0");
    auto secret = settings.value(VL_TICKET_KEY("PasswordTicketKey"));
    ASSERT_TRUE(secret);
    // 4 encrypted bytes take 8 base64 characters, padding included.
    EXPECT_EQ(secret->size(), 8u) << "4 bytes encrypted, base64 without any escape: " << *secret;
    unsigned char bytes[16], plain[16];
    int n = 0, m = 0;
    ASSERT_EQ(
        VSPB64ToBin(secret->c_str(), static_cast<int>(secret->size()), bytes, &n, sizeof bytes), 0);
    // The cipher is its own inverse, so a second VSPEncrypt call recovers the plain text.
    ASSERT_EQ(VSPEncrypt(bytes, n, plain, &m, sizeof plain), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain), static_cast<size_t>(m)), "/1,2");

    // An empty secret is written empty; without the list it is written plain.
    panel.view->findWidget(kPassword)->setText("");
    panel.SetValueFromUIToControl();
    EXPECT_EQ(panel.SetValueToTicket(&settings, false, &secrets), 0);
    EXPECT_EQ(settings.value(VL_TICKET_KEY("PasswordTicketKey")), "");
    panel.view->findWidget(kPassword)->setText("12");
    panel.SetValueFromUIToControl();
    EXPECT_EQ(panel.SetValueToTicket(&settings, false), 0);
    EXPECT_EQ(settings.value(VL_TICKET_KEY("PasswordTicketKey")), "12");
}

// A non-administrator's write for any user reports success but stores nothing, while values for
// the current user are still stored. An administrator's any-user write lands under any user only,
// not under the current user.
TEST_F(ControlTest, AnyUserPreferenceOfANonAdministratorIsNotStoredButSucceeds) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    driver.perform(*panel.view, {press(kCheckB), press(kCheckA)});
    panel.SetValueFromUIToControl();

    isAdmin = false;
    EXPECT_TRUE(panel.checkB->SetValueToPreference());
    EXPECT_EQ(Stored(VL_TICKET_KEY("CheckBReference"), vl::PrefUser::any), std::nullopt);
    EXPECT_EQ(panel.SetValueToPreference(), 0);
    EXPECT_EQ(Stored(VL_TICKET_KEY("CheckAReference")), "1")
        << "the current user's own values are stored";

    isAdmin = true;
    EXPECT_TRUE(panel.checkB->SetValueToPreference());
    EXPECT_EQ(Stored(VL_TICKET_KEY("CheckBReference"), vl::PrefUser::any), "1");
    EXPECT_EQ(Stored(VL_TICKET_KEY("CheckBReference")), std::nullopt);
}

// The password control goes only to the ticket. Both preference calls succeed without touching the
// store, and the committed text is unchanged.
TEST_F(ControlTest, TicketOnlyControlIsNeverStored) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    panel.view->findWidget(kPassword)->setText("1234");
    panel.SetValueFromUIToControl();
    EXPECT_TRUE(panel.password->SetValueToPreference());
    EXPECT_TRUE(panel.password->SetValueToTicket(&settings, false));
    EXPECT_EQ(settings.value(VL_TICKET_KEY("PasswordTicketKey")), "1234");
    EXPECT_TRUE(panel.password->GetValueFromPreference())
        << "no stored value to read: nothing to do";
    EXPECT_EQ(panel.password->GetCommittedText(), "1234");
}

TEST_F(ControlTest, AFailedPreferenceWriteIsReportedWhateverComesAfterIt) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    driver.perform(*panel.view, {press(kCheckA)});
    panel.SetValueFromUIToControl();
    // The preferences folder cannot be made: a file stands where it would go.
    vl::test::TempDir blocked;
    std::string file = blocked.write("file", "");
    vl::test::ScopedEnv config("XDG_CONFIG_HOME", file + "/config");
    // The folder cannot be created, so this write fails.
    EXPECT_FALSE(panel.checkA->SetValueToPreference());
    EXPECT_TRUE(panel.getCtrlGroupArrayRef().back()->SetValueToPreference())
        << "the last control stores nothing and succeeds";
    // One failing control makes the panel's result 1, even though controls after it succeed.
    EXPECT_EQ(panel.SetValueToPreference(), 1);
    // Drops unwritten preference changes so later tests do not see them.
    vl::Preferences::DiscardPending();
}
