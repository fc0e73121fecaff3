// A checker of a built panel's declaration tables, for the panels' tests:
//   - every tag named in a constraint list (disable, hide, update, and the
//     installable-option lists) is a control of the panel or its windows;
//   - no control names its own tag, unless the panel says it may;
//   - no two controls share a widget tag;
//   - ticket keys and preference keys are unique within the panel, and have
//     the system's forms ("com.vantorel.kqd.printsettings." + name ending in
//     "Ticket"/"TicketKey", resp. "Reference").
// Child windows count as part of the panel (they write into the same ticket).
//
//   EXPECT_EQ(CheckDeclarationTables(panel, {.selfConstrainAllowed = {5003, 5015, 5017}}),
//             std::vector<std::string>{});
#pragma once

#include <string>
#include <vector>

#include "panels/common/declaration_tables.h"

class BasePrintPanel;

namespace vl {

struct DeclarationCheckOptions {
    std::vector<ControlTag> selfConstrainAllowed; // controls that may list their own tag
    bool checkKeyForms = true;
};

// One line per problem; empty when the tables are sound.
std::vector<std::string> CheckDeclarationTables(const BasePrintPanel &panel,
                                                const DeclarationCheckOptions &options = {});

} // namespace vl
