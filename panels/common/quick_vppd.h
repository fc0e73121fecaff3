// PPD constraint engine.
//
// A PPD-bound pop-up shows, for each choice of its option, whether picking it
// would clash with a choice currently marked in the PPD. Instead of scanning all
// UIConstraints per menu item, the constraints of interest are turned once into
// a hash "option:choice" -> the choices that forbid it. Hashes can be saved and
// loaded section by section in a small text cache file.
//
// Cache file layout, one section:
//   <section name>\n
//   <key>@<group>@<option>@<choice>@<key>@...@\n
// and after the last section the PPD's "*% Last Edit Date:" line.
#pragma once

#include <cups/ppd.h>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

// One PPD choice by position: group index, option index within the group,
// choice index within the option (subgroups not counted).
struct x_constraints {
    uint16_t group;
    uint16_t option;
    uint16_t choice;
    bool operator==(const x_constraints &) const = default;
};

// h = h * 5 + b over the key's bytes, b taken as a signed byte.
size_t constraintHash(const std::string &key);

namespace vl {

struct ConstraintHashFn {
    size_t operator()(const std::string &key) const { return constraintHash(key); }
};

// "option:choice" of a constrained choice -> the choices that forbid it. Keeps
// duplicates. Owned by the panel that made it; the engine only borrows it.
using ConstraintHash = std::unordered_multimap<std::string, x_constraints, ConstraintHashFn>;

} // namespace vl

// One section of the cache file: its name and a nullptr-terminated list of
// option keywords whose constraints go into it. A table ends at the first entry
// whose keyword list is nullptr.
struct x_PDEConstr {
    const char *sectionName;
    const char *const *keywords;
};

inline constexpr int kMaxPDEConstrSections = 10;

extern const char *const kPrintFeaturePDETiger;   // "PrintFeaturePDETiger"
extern const char *const kPrintFeaturePDEPanther; // "PrintFeaturePDEPanther"
extern const char *const kImageOptionPDETiger;    // "ImageOptionPDETiger"
extern const char *const kImageOptionPDEPanther;  // "ImageOptionPDEPanther"
extern const char *const kLastEditDateStamp;      // "*% Last Edit Date:"

// Menu row of a PPD pop-up: option keyword, choice keyword, choice text (UTF-8),
// "ConflictTrue" or "ConflictFalse".
using PPDMenuRow = std::array<std::string, 4>;
using PPDMenuRows = std::vector<PPDMenuRow>;
extern const char *const kConflictTrue;
extern const char *const kConflictFalse;

class CQuickVPPD {
  public:
    CQuickVPPD() = default;
    // Writer: converts the sections of `table` from `ppd` into `hash` while
    // writing; `ppdPath` is the file whose edit-date line ends the cache.
    CQuickVPPD(ppd_file_t *ppd, vl::ConstraintHash *hash, const x_PDEConstr *table,
               const char *ppdPath);
    // Reader: loads the section `sectionName` into `hash`.
    CQuickVPPD(vl::ConstraintHash *hash, const char *sectionName);

    // Converts the constraints of `ppd` that name a keyword of the filter. 0.
    int SetVppd(ppd_file_t *ppd, vl::ConstraintHash *hash);

    void xConst2Hash_O1C1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
    void xConst2Hash_O1C1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
    void xConst2Hash_O1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
    void xConst2Hash_O1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);

    // Writes the PPD's edit-date line (nothing when there is none).
    void SetFileStamp(std::ostream &out);
    int SetFileHead(std::ostream &out, ppd_file_t *ppd);

    friend std::ostream &operator<<(std::ostream &out, CQuickVPPD &vppd);
    friend std::istream &operator>>(std::istream &in, CQuickVPPD &vppd);

  private:
    vl::ConstraintHash *hash_ = nullptr;
    ppd_file_t *ppd_ = nullptr;
    std::string sectionName_;
    std::string ppdPath_;
    std::vector<std::string> keywordFilter_;
    std::vector<x_PDEConstr> sections_;
};

void xConst2Hash_O1C1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
void xConst2Hash_O1C1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
void xConst2Hash_O1O2C2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);
void xConst2Hash_O1O2(ppd_file_t *ppd, vl::ConstraintHash *hash, int index);

// Finds the delimiter in `text`: -1 when absent (nothing changes); otherwise
// appends the part before it to `out`, removes that part and the delimiter from
// `text` and answers 0.
int getoneline(std::string &text, std::string &out, char delimiter);

// Loads the section `prefix` + "Tiger" from the cache file named by
// the PPD attribute `attrName`. 0 when the file was read, 1 when it did not open.
int GetVPPD(ppd_file_t *ppd, vl::ConstraintHash *hash, const char *sectionPrefix,
            const char *attrName);

// Whether a choice that forbids option:choice is marked in the PPD.
bool IsPPDChoiceConflicted(ppd_file_t *ppd, const vl::ConstraintHash *hash, const char *option,
                           const char *choice);
bool IsPPDChoiceConflicted(ppd_file_t *ppd, const char *option, const char *choice);

// Appends one row per choice of `option`; `count` counts the rows appended.
void GetUIListFromPPD(ppd_file_t *ppd, const vl::ConstraintHash *hash, const char *option,
                      PPDMenuRows *list, int *count);
void GetUIListFromPPD(ppd_file_t *ppd, const char *option, PPDMenuRows *list, int *count);
// The rows of `option` when it exists; always 1.
int InitializeValueFromPPD(ppd_file_t *ppd, const vl::ConstraintHash *hash, PPDMenuRows *list,
                           const char *option);
int InitializeValueFromPPD(ppd_file_t *ppd, PPDMenuRows *list, const char *option);

// The choice a triple names, or nullptr when it is outside the PPD.
ppd_choice_t *PPDChoiceAt(ppd_file_t *ppd, const x_constraints &at);
