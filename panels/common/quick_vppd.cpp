/*
 * Turns a PPD's constraint list into a lookup from a constrained "option:choice" key to the group,
 * option and choice positions of the choices that forbid it, and writes and reads that table as a
 * cached text file. Writing walks the configured sections. For each section its keywords filter
 * the constraints, SetVppd converts them into the shared hash, the section name and its
 * '@'-separated entries are written, and the filter and hash are cleared before the next section;
 * the PPD's edit stamp ends the file. Reading finds one named section and refills the hash from
 * the single line that follows it. The conflict test and the menu-row builders look keys up in the
 * hash and check whether the forbidding PPD choice is marked.
 */
#include "panels/common/quick_vppd.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>

#include "panels/common/base_control.h"
#include "panels/common/pde_utils.h"
#include "platform/pde.h"

const char *const kPrintFeaturePDETiger = "PrintFeaturePDETiger";
const char *const kPrintFeaturePDEPanther = "PrintFeaturePDEPanther";
const char *const kImageOptionPDETiger = "ImageOptionPDETiger";
const char *const kImageOptionPDEPanther = "ImageOptionPDEPanther";
const char *const kLastEditDateStamp = "*% Last Edit Date:";
const char *const kConflictTrue = "ConflictTrue";
const char *const kConflictFalse = "ConflictFalse";

// The hash multiplies by 5 over sign-extended chars: "ab" gives 97 * 5 + 98 = 583.
size_t constraintHash(const std::string &key) {
    size_t h = 0;
    for (char c : key)
        h = h * 5 + static_cast<size_t>(static_cast<signed char>(c));
    return h;
}

namespace {

// An option found by walking groups and options in PPD order (no subgroups),
// with its position for the triples.
struct FoundOption {
    ppd_option_t *option = nullptr;
    uint16_t group = 0;
    uint16_t index = 0;
};

FoundOption findOption(ppd_file_t *ppd, const char *keyword) {
    // The first case-insensitive match in PPD order wins. Subgroups are not searched, so their
    // options are never found.
    for (int g = 0; g < ppd->num_groups; ++g) {
        ppd_group_t &group = ppd->groups[g];
        for (int o = 0; o < group.num_options; ++o) {
            if (strcasecmp(group.options[o].keyword, keyword) == 0)
                return {&group.options[o], static_cast<uint16_t>(g), static_cast<uint16_t>(o)};
        }
    }
    // An empty result has option nullptr, which callers test before using the positions.
    return {};
}

int findChoice(const ppd_option_t *option, const char *keyword) {
    for (int c = 0; c < option->num_choices; ++c) {
        if (strcasecmp(option->choices[c].choice, keyword) == 0)
            return c;
    }
    return -1;
}

// The first choice of an option stands for "not constrained" and is never
// used; nor are the explicit "off" choices.
bool isQualifying(const ppd_option_t *option, int c) {
    const char *kw = option->choices[c].choice;
    // Choice 0 is excluded outright, so an option with a single choice yields nothing.
    return c >= 1 && strcasecmp(kw, "None") != 0 && strcasecmp(kw, "Off") != 0 &&
           strcasecmp(kw, "False") != 0;
}

x_constraints tripleOf(const FoundOption &found, int choice) {
    return {found.group, found.index, static_cast<uint16_t>(choice)};
}

std::string keyOf(const char *option, const char *choice) {
    // Keys join option and choice with ':' exactly as given, so a lookup must use the same
    // spelling and case.
    return std::string(option) + ':' + choice;
}

// The key of a choice as the PPD spells option and choice.
std::string keyOf(const ppd_option_t *option, int choice) {
    return keyOf(option->keyword, option->choices[choice].choice);
}

template <class F> void forEachQualifying(const ppd_option_t *option, F &&act) {
    // A null option, as from a failed findOption, iterates nothing.
    for (int c = 0; option && c < option->num_choices; ++c) {
        if (isQualifying(option, c))
            act(c);
    }
}

// A constraint with its option 1 found in the PPD (k nullptr when the
// constraint, the hash or option 1 is missing) and choice 1 in it (-1 when
// not given or not found).
struct Constraint {
    const ppd_const_t *k = nullptr;
    FoundOption o1;
    int c1 = -1;
};

Constraint constraintAt(ppd_file_t *ppd, const vl::ConstraintHash *hash, int index) {
    Constraint at;
    // The index check keeps consts[index] inside the PPD's array.
    if (!ppd || !hash || index < 0 || index >= ppd->num_consts)
        return at;
    const ppd_const_t *k = &ppd->consts[index];
    at.o1 = findOption(ppd, k->option1);
    if (!at.o1.option)
        return at;
    at.k = k;
    // An empty choice1 leaves c1 at -1, so the conversions that need choice 1 skip the constraint.
    if (k->choice1[0] != '\0')
        at.c1 = findChoice(at.o1.option, k->choice1);
    return at;
}

} // namespace

ppd_choice_t *PPDChoiceAt(ppd_file_t *ppd, const x_constraints &at) {
    if (!ppd || at.group >= ppd->num_groups)
        return nullptr;
    ppd_group_t &group = ppd->groups[at.group];
    if (at.option >= group.num_options)
        return nullptr;
    ppd_option_t &option = group.options[at.option];
    if (at.choice >= option.num_choices)
        return nullptr;
    return &option.choices[at.choice];
}

// ---- The four conversions -------------------------------------------------

void xConst2Hash_O1C1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    Constraint at = constraintAt(ppd, hash, index);
    // Example: "Duplex DuplexNoTumble MediaType Transparency" stores the key
    // "MediaType:Transparency", spelled as in the constraint, with the position of DuplexNoTumble
    // under Duplex.
    if (at.c1 >= 0)
        hash->emplace(keyOf(at.k->option2, at.k->choice2), tripleOf(at.o1, at.c1));
}

void xConst2Hash_O1C1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    Constraint at = constraintAt(ppd, hash, index);
    if (at.c1 < 0)
        return;
    // Each qualifying choice of option 2, spelled as the PPD spells it, gets the same forbidding
    // triple.
    const ppd_option_t *o2 = findOption(ppd, at.k->option2).option;
    forEachQualifying(o2, [&](int c) { hash->emplace(keyOf(o2, c), tripleOf(at.o1, at.c1)); });
}

void xConst2Hash_O1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    Constraint at = constraintAt(ppd, hash, index);
    if (!at.k)
        return;
    // Option 1 names no choice, so each of its qualifying choices forbids the one key.
    std::string key = keyOf(at.k->option2, at.k->choice2);
    forEachQualifying(at.o1.option, [&](int c) { hash->emplace(key, tripleOf(at.o1, c)); });
}

void xConst2Hash_O1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    Constraint at = constraintAt(ppd, hash, index);
    if (!at.k)
        return;
    const ppd_option_t *o2 = findOption(ppd, at.k->option2).option;
    // With no choice on either side, every qualifying pair is stored: choices of option 1 times
    // choices of option 2 entries.
    forEachQualifying(at.o1.option, [&](int c1) {
        forEachQualifying(o2, [&](int c2) { hash->emplace(keyOf(o2, c2), tripleOf(at.o1, c1)); });
    });
}

// ---- CQuickVPPD -------------------------------------------------------------

CQuickVPPD::CQuickVPPD(ppd_file_t *ppd, vl::ConstraintHash *hash, const x_PDEConstr *table,
                       const char *ppdPath)
    : hash_(hash), ppd_(ppd), ppdPath_(ppdPath ? ppdPath : "") {
    // Copying stops at the first entry without keywords or after kMaxPDEConstrSections entries.
    for (int i = 0; table && i < kMaxPDEConstrSections && table[i].keywords; ++i)
        sections_.push_back(table[i]);
}

// This form is for reading: it has no PPD, path or sections.
CQuickVPPD::CQuickVPPD(vl::ConstraintHash *hash, const char *sectionName)
    : hash_(hash), sectionName_(sectionName ? sectionName : "") {}

void CQuickVPPD::xConst2Hash_O1C1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    ::xConst2Hash_O1C1O2C2(ppd, hash, index);
}
void CQuickVPPD::xConst2Hash_O1C1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    ::xConst2Hash_O1C1O2(ppd, hash, index);
}
void CQuickVPPD::xConst2Hash_O1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    ::xConst2Hash_O1O2C2(ppd, hash, index);
}
void CQuickVPPD::xConst2Hash_O1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index) {
    ::xConst2Hash_O1O2(ppd, hash, index);
}

int CQuickVPPD::SetVppd(ppd_file_t *ppd, vl::ConstraintHash *hash) {
    if (!ppd || !hash)
        return 0;
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t &k = ppd->consts[i];
        bool wanted = false;
        // A constraint is converted when either of its options is among the section's keywords; an
        // empty filter converts nothing.
        for (const std::string &kw : keywordFilter_)
            wanted = wanted || kw == k.option1 || kw == k.option2;
        if (!wanted)
            continue;
        bool hasC1 = k.choice1[0] != '\0';
        bool hasC2 = k.choice2[0] != '\0';
        // Which choices are present picks one of four conversions; with only choice1 present, the
        // O1C1O2 form expands option 2's choices.
        if (hasC1 && hasC2)
            xConst2Hash_O1C1O2C2(ppd, hash, i);
        else if (hasC1)
            xConst2Hash_O1C1O2(ppd, hash, i);
        else if (hasC2)
            xConst2Hash_O1O2C2(ppd, hash, i);
        else
            xConst2Hash_O1O2(ppd, hash, i);
    }
    // The result is always 0, including for a null PPD or hash.
    return 0;
}

int CQuickVPPD::SetFileHead(std::ostream &, ppd_file_t *) {
    return 0;
}

void CQuickVPPD::SetFileStamp(std::ostream &out) {
    if (ppdPath_.empty())
        return;
    // The PPD is read as binary so that CR and LF survive to mark line ends.
    std::ifstream in(ppdPath_, std::ios::binary);
    std::string segment;
    // An unreadable file gives no segments and writes no stamp.
    while (std::getline(in, segment, '\r')) {
        size_t at = segment.find(kLastEditDateStamp);
        if (at == std::string::npos)
            continue;
        // Segments end at CR: a CR file gives the stamp line, a CRLF file the
        // LF before it and the line. A file of LF lines alone would be one
        // segment; of it only the stamp's own line is taken.
        if (segment.find('\n', 1) != std::string::npos) {
            size_t begin = segment.rfind('\n', at);
            begin = begin == std::string::npos ? 0 : begin + 1;
            // When the stamp line is last, find answers npos and substr takes the rest of the
            // segment.
            segment = segment.substr(begin, segment.find('\n', at) - begin);
        }
        // Only the first stamp is written, with no line end after it.
        out << segment;
        return;
    }
}

std::ostream &operator<<(std::ostream &out, CQuickVPPD &vppd) {
    for (const x_PDEConstr &section : vppd.sections_) {
        // Keywords are read up to a null pointer.
        for (const char *const *kw = section.keywords; *kw; ++kw)
            vppd.keywordFilter_.emplace_back(*kw);
        // Each section starts from an empty hash and filter, so its line lists only its own
        // constraints.
        vppd.SetVppd(vppd.ppd_, vppd.hash_);
        out << (section.sectionName ? section.sectionName : "") << '\n';
        if (vppd.hash_) {
            for (const auto &[key, at] : *vppd.hash_)
                out << key << '@' << at.group << '@' << at.option << '@' << at.choice << '@';
        }
        out << '\n';
        vppd.keywordFilter_.clear();
        // The caller's hash is cleared too, so it is empty once writing ends.
        if (vppd.hash_)
            vppd.hash_->clear();
    }
    vppd.SetFileStamp(out);
    return out;
}

int getoneline(std::string &text, std::string &out, char delimiter) {
    // With no delimiter both strings stay unchanged; out is appended to, not replaced.
    size_t at = text.find(delimiter);
    if (at == std::string::npos)
        return -1;
    out.append(text, 0, at);
    // Erasing through the delimiter leaves text at the start of the next line.
    text.erase(0, at + 1);
    return 0;
}

std::istream &operator>>(std::istream &in, CQuickVPPD &vppd) {
    if (!in || !vppd.hash_)
        return in;
    std::string line;
    while (std::getline(in, line, '\n')) {
        // Lines are compared whole, so the section name must match exactly; the line after it
        // holds all the entries.
        if (line != vppd.sectionName_)
            continue;
        if (!std::getline(in, line, '\n'))
            break;
        // Four '@'-terminated fields an entry; a remainder without a whole
        // entry ends the section. Fields are taken by position, not cut off
        // the line, so a long line costs no more than its length.
        std::string_view rest(line);
        auto field = [&rest](std::string_view *out) {
            size_t at = rest.find('@');
            if (at == std::string_view::npos)
                return false;
            *out = rest.substr(0, at);
            rest.remove_prefix(at + 1);
            return true;
        };
        // atoi's number, without its overflow, into the uint16 field.
        auto number = [](std::string_view text) {
            // Example: "12" gives 12, and a field without digits gives 0.
            return static_cast<uint16_t>(vl::LeadingInt(text).value_or(0));
        };
        std::string_view key, group, option, choice;
        while (field(&key) && field(&group) && field(&option) && field(&choice)) {
            // Entries with an empty key are skipped but still consume their four fields.
            if (!key.empty())
                vppd.hash_->emplace(std::string(key),
                                    x_constraints{number(group), number(option), number(choice)});
        }
        // Only the first matching section is read.
        break;
    }
    return in;
}

// ---- Loader ------------------------------------------------------------------------

int GetVPPD(ppd_file_t *ppd, vl::ConstraintHash *hash, const char *sectionPrefix,
            const char *attrName) {
    // Both names were kept in 20-byte buffers.
    auto first19 = [](const char *text) { return std::string(text ? text : "").substr(0, 19); };
    // Example: prefix "Fax" reads the section "FaxTiger".
    std::string section = first19(sectionPrefix) + "Tiger";

    // The attribute's value is the path of the cached file.
    ppd_attr_t *attr = ppdFindAttr_ALT(ppd, first19(attrName).c_str(), nullptr);
    if (!attr || !attr->value)
        return 1;
    std::ifstream in(attr->value, std::ios::binary);
    // A missing attribute and an unopenable file both answer 1. A file without the section still
    // answers 0 and leaves the hash unchanged.
    if (!in.is_open())
        return 1;
    CQuickVPPD reader(hash, section.c_str());
    in >> reader;
    return 0;
}

// ---- Conflict test and menu rows ---------------------------------------------

bool IsPPDChoiceConflicted(ppd_file_t *ppd, const vl::ConstraintHash *hash, const char *option,
                           const char *choice) {
    if (!ppd || !hash || !option || !choice)
        return false;
    // Every entry under the key is checked, and the first whose forbidding choice is marked in the
    // PPD decides.
    auto [first, last] = hash->equal_range(keyOf(option, choice));
    for (auto it = first; it != last; ++it) {
        // Positions outside the PPD give nullptr and are ignored.
        const ppd_choice_t *forbidding = PPDChoiceAt(ppd, it->second);
        if (forbidding && forbidding->marked)
            return true;
    }
    return false;
}

// Without a hash no conflict can be found.
bool IsPPDChoiceConflicted(ppd_file_t *, const char *, const char *) {
    return false;
}

void GetUIListFromPPD(ppd_file_t *ppd, const vl::ConstraintHash *hash, const char *option,
                      PPDMenuRows *list, int *count) {
    if (!ppd || !option || !list)
        return;
    ppd_option_t *opt = ppdFindOption(ppd, option);
    // An unknown option, or one without choices, adds no rows and leaves count unchanged.
    if (!opt || opt->num_choices <= 0)
        return;
    for (int c = 0; c < opt->num_choices; ++c) {
        const ppd_choice_t &ch = opt->choices[c];
        // libcups hands out translation texts already converted to UTF-8.
        bool conflicted = IsPPDChoiceConflicted(ppd, hash, opt->keyword, ch.choice);
        // Rows follow PPD choice order, each with keyword, choice, display text (the translation,
        // else the PPD's text) and a conflict flag string.
        list->push_back({opt->keyword, ch.choice,
                         vl::PPDTranslation(ppd, opt->keyword, ch.choice).value_or(ch.text),
                         conflicted ? kConflictTrue : kConflictFalse});
        // count is incremented rather than set, so the caller starts it at 0 or lets it
        // accumulate.
        if (count)
            ++*count;
    }
}

void GetUIListFromPPD(ppd_file_t *ppd, const char *option, PPDMenuRows *list, int *count) {
    GetUIListFromPPD(ppd, nullptr, option, list, count);
}

int InitializeValueFromPPD(ppd_file_t *ppd, const vl::ConstraintHash *hash, PPDMenuRows *list,
                           const char *option) {
    // The option is checked before rows are built; the count is kept locally and discarded.
    if (ppd && option && ppdFindOption(ppd, option)) {
        int count = 0;
        GetUIListFromPPD(ppd, hash, option, list, &count);
    }
    // The answer is always 1, whether or not rows were added.
    return 1;
}

int InitializeValueFromPPD(ppd_file_t *ppd, PPDMenuRows *list, const char *option) {
    return InitializeValueFromPPD(ppd, nullptr, list, option);
}
