// The declaration table checker, on the test panel and on broken tables.
#include <gtest/gtest.h>

#include "panels/common/tests/test_panel.h"

using namespace tp;
using Problems = std::vector<std::string>;

class DeclarationCheckTest : public PanelTest {};

TEST_F(DeclarationCheckTest, TestPanelTablesAreSound) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    EXPECT_EQ(vl::CheckDeclarationTables(panel), Problems{});
}

namespace {

// A control disabling an unknown tag and itself, a key used twice, a key of
// the wrong form, and an installable list naming an unknown tag.
const ControlTagList badDisable[] = {{kCheckA, 999}};
// Only the disable list is set. It names kCheckA, the tag of the very control that carries it, and
// 999, which no control has, so control 11 draws two problems.
const CnstrnInfo badCnstrnInfo = {.disable = badDisable};
// Given to two check boxes, so the second of them (control 12) is reported for both its ticket key
// and its preference key being used already.
const AccessInfo sharedAcssInfo = {kValueInteger, VL_TICKET_KEY("SharedTicket"),
                                   VL_TICKET_KEY("SharedReference")};
// The ticket key is a bare string rather than one built by VL_TICKET_KEY, so its form is reported;
// the null preference key draws no message.
const AccessInfo badFormAcssInfo = {kValueInteger, "SharedTicketValue", nullptr};
// Choice "True" lists no tags. "False" lists kCheckB, which the panel has, and 998, which it
// lacks, so only 998 is reported.
const InstallableChoiceConstrain badInstallable[] = {{"True", {}}, {"False", {kCheckB, 998}}};
const InstallableConstrainInfo badInstallableInfo = {badInstallable};

// Takes the owner TestPanel's view so that findWidget finds the tags. The expected messages list
// the three controls in the order they are added here, then the installable control as control 0.
class BrokenPanel : public BasePrintPanel {
  public:
    explicit BrokenPanel(vl::Window *window) {
        CreatePanel(window);
        AddControl(std::make_unique<CheckBox>(window->findWidget(kCheckA), nullptr, &badCnstrnInfo,
                                              &sharedAcssInfo, nullptr));
        AddControl(std::make_unique<CheckBox>(window->findWidget(kCheckB), nullptr, nullptr,
                                              &sharedAcssInfo, nullptr));
        AddControl(std::make_unique<CheckBox>(window->findWidget(kItem1Target), nullptr, nullptr,
                                              &badFormAcssInfo, nullptr));
        AddInstallableControl(
            std::make_unique<InstallableControl>("VLHardDisk", &badInstallableInfo));
    }
};

} // namespace

TEST_F(DeclarationCheckTest, BrokenTablesAreReported) {
    TestPanel owner(&callback, bundle.get());
    // The owner only supplies the window; BrokenPanel runs CreatePanel on it itself instead of
    // going through Open.
    BrokenPanel panel(owner.view);
    // Six problems with the default options. Allowing kCheckA to name itself and skipping key
    // forms drops the self-reference and the bad-form messages, so 6 - 2 = 4 remain.
    EXPECT_EQ(vl::CheckDeclarationTables(panel),
              (Problems{"control 11: disable list 0 names the control itself",
                        "control 11: disable list 0 names unknown tag 999",
                        "control 12: ticket key com.vantorel.kqd.printsettings.SharedTicket also "
                        "used by control 11",
                        "control 12: preference key com.vantorel.kqd.printsettings.SharedReference "
                        "also used by "
                        "control 11",
                        "control 31: ticket key SharedTicketValue is not of the form "
                        "com.vantorel.kqd.printsettings.<name>Ticket",
                        "control 0: installable choice False names unknown tag 998"}));
    // A control may be allowed to name itself; key forms can be left unchecked.
    EXPECT_EQ(vl::CheckDeclarationTables(
                  panel, {.selfConstrainAllowed = {kCheckA}, .checkKeyForms = false})
                  .size(),
              4u);
}
