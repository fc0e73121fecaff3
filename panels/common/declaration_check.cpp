/*
 * Walks a built panel, its installable controls and its child windows, and returns one text line
 * per problem found in their declaration tables. One Checker holds the problem list, the tag
 * counts and the key maps for the whole walk. So a tag or key reused in a child window is reported
 * against its first user anywhere in the panel. CheckPanel hands each control to CheckControl,
 * which passes constraint lists to CheckList and keys to CheckKey.
 */
#include "panels/common/declaration_check.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "panels/common/base_print_panel.h"
#include "panels/common/controls_basic.h"

namespace {

using vl::ticket::kKeyPrefix;

struct Checker {
    const BasePrintPanel &panel;
    const vl::DeclarationCheckOptions &options;
    std::vector<std::string> problems;
    std::map<ControlTag, int> tags;
    std::map<std::string, ControlTag> ticketKeys, preferenceKeys;

    static std::string Name(const BaseControl &c) { return "control " + std::to_string(c.Tag()); }

    void CheckList(const BaseControl &owner, const ControlTagList &list, const std::string &what) {
        for (ControlTag tag : list) {
            // Unknown tags are looked up on the top-level panel given to CheckDeclarationTables,
            // not on the child window being walked.
            if (!panel.GetPanelControl(tag))
                problems.push_back(Name(owner) + ": " + what + " names unknown tag " +
                                   std::to_string(tag));
            bool allowed =
                std::find(options.selfConstrainAllowed.begin(), options.selfConstrainAllowed.end(),
                          tag) != options.selfConstrainAllowed.end();
            // An owner with tag 0 is skipped because 0 ends every tag list and is never a real
            // tag. Tags in selfConstrainAllowed may name themselves.
            if (tag == owner.Tag() && owner.Tag() != 0 && !allowed)
                problems.push_back(Name(owner) + ": " + what + " names the control itself");
        }
    }

    void CheckLists(const BaseControl &owner, std::span<const ControlTagList> lists,
                    const char *kind) {
        for (size_t i = 0; i < lists.size(); ++i)
            CheckList(owner, lists[i], std::string(kind) + " list " + std::to_string(i));
    }

    void CheckKey(const BaseControl &owner, const char *key,
                  std::map<std::string, ControlTag> &seen, const char *kind,
                  std::initializer_list<std::string_view> endings) {
        if (!key)
            return;
        // emplace keeps the first owner, so a third use of the same key still names the first
        // control, not the second.
        auto [at, inserted] = seen.emplace(key, owner.Tag());
        if (!inserted)
            problems.push_back(Name(owner) + ": " + kind + " key " + key +
                               " also used by control " + std::to_string(at->second));
        if (!options.checkKeyForms)
            return;
        std::string_view k(key);
        bool ending = std::any_of(endings.begin(), endings.end(),
                                  [&](std::string_view e) { return k.ends_with(e); });
        // The form check also runs on a duplicate key, so one key can give two lines. The message
        // quotes only the first ending: "Ticket" for ticket keys, though "TicketKey" also passes.
        if (!k.starts_with(kKeyPrefix) || !ending)
            problems.push_back(Name(owner) + ": " + kind + " key " + key + " is not of the form " +
                               std::string(kKeyPrefix) + "<name>" + std::string(*endings.begin()));
    }

    void CheckControl(const BaseControl &c) {
        // Only the step from one use to two is reported, so three controls sharing tag 5003 give a
        // single line.
        if (c.Tag() != 0 && ++tags[c.Tag()] == 2)
            problems.push_back("tag " + std::to_string(c.Tag()) +
                               " is used by more than one control");
        if (const CnstrnInfo *info = c.GetConstrainInfo()) {
            CheckLists(c, info->disable, "disable");
            CheckLists(c, info->hide, "hide");
            CheckLists(c, info->update, "update");
        }
        // Installable choice lists are checked only for self-naming and unknown tags; a null
        // choice name shows as "?".
        if (auto *installable = dynamic_cast<const InstallableControl *>(&c);
            installable && installable->GetConstrainInfoRecord()) {
            for (const InstallableChoiceConstrain &pair :
                 installable->GetConstrainInfoRecord()->choices)
                CheckList(c, pair.disable,
                          std::string("installable choice ") + (pair.choice ? pair.choice : "?"));
        }
        if (const AccessInfo *access = c.GetAccessInfo()) {
            CheckKey(c, access->ticketKey, ticketKeys, "ticket", {"Ticket", "TicketKey"});
            CheckKey(c, access->preferenceKey, preferenceKeys, "preference", {"Reference"});
        }
    }

    void CheckPanel(const BasePrintPanel &p) {
        for (const auto &c : p.getCtrlGroupArrayRef())
            CheckControl(*c);
        for (const auto &c : p.getInstallableGroupArrayRef())
            CheckControl(*c);
        for (const auto &w : p.getWindowGroupArrayRef())
            CheckPanel(*w);
    }
};

} // namespace

std::vector<std::string> vl::CheckDeclarationTables(const BasePrintPanel &panel,
                                                    const vl::DeclarationCheckOptions &options) {
    // Aggregate initialisation: the references plus empty problem list, tag counts and key maps
    // for this run.
    Checker checker{panel, options, {}, {}, {}, {}};
    checker.CheckPanel(panel);
    return std::move(checker.problems);
}
