// Constraint engine over a small PPD with UIConstraints, through the cache file.
#include "panels/common/quick_vppd.h"

#include <gtest/gtest.h>

#include "panels/common/tests/framework_fixtures.h"
#include <filesystem>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both the writer and the tests use this one fixture path, so the stamp written into the cache
// comes from the same file that is parsed.
const std::string kFixturePPD = FixturePath("constraints.ppd");

// Opens the fixture PPD with its defaults marked; OpenPPD closes it when the handle leaves scope.
struct PPDHandle : OpenPPD {
    PPDHandle() : OpenPPD(kFixturePPD) {}
};

using Entry = std::pair<std::string, x_constraints>;

// A ConstraintHash can hold one key several times (count 2 appears below) in any bucket order.
// Sorting by key and then by group, option and choice lets whole sections be compared with fixed
// lists.
std::vector<Entry> sorted(const vl::ConstraintHash &hash) {
    std::vector<Entry> out(hash.begin(), hash.end());
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.first, a.second.group, a.second.option, a.second.choice) <
               std::tie(b.first, b.second.group, b.second.option, b.second.choice);
    });
    return out;
}

// Key lists end with nullptr and name the options a section covers.
const char *const kAKeys[] = {"AOpt", nullptr};
const char *const kFinishKeys[] = {"Duplex", "VLStaple", nullptr};

// Streams every section of the table into one string. The writer fills scratch for a section and
// empties it again, so scratch must end empty.
std::string writeCache(ppd_file_t *ppd, const x_PDEConstr *table) {
    vl::ConstraintHash scratch;
    CQuickVPPD writer(ppd, &scratch, table, kFixturePPD.c_str());
    std::ostringstream out;
    out << writer;
    EXPECT_TRUE(scratch.empty()) << "the writer empties the hash after each section";
    return out.str();
}

// Reads only the named section into a fresh hash.
vl::ConstraintHash readSection(const std::string &cache, const char *section) {
    vl::ConstraintHash hash;
    CQuickVPPD reader(&hash, section);
    std::istringstream in(cache);
    in >> reader;
    return hash;
}

} // namespace

// Each byte is taken as a signed char. The "ab" case shows the running value times 5 plus the
// byte: 97 * 5 + 98 = 583. The single byte 0xff is -1, which converts to the largest size_t.
TEST(QuickVPPD, HashFunctionTakesBytesAsSigned) {
    EXPECT_EQ(constraintHash(""), 0u);
    EXPECT_EQ(constraintHash("ab"), 97u * 5 + 98);
    EXPECT_EQ(constraintHash("\xff"), static_cast<size_t>(-1));
}

// Groups: 0 General (AOpt, BOpt, Duplex), 1 Finishing (InputSlot, VLStaple, VLPunch, VLEmpty).
TEST(QuickVPPD, SectionsRoundTripThroughTheCacheFile) {
    PPDHandle h;
    ASSERT_NE(h.ppd, nullptr);
    // The third entry has no key list, so its section is written but holds nothing.
    const x_PDEConstr table[] = {
        {"Options", kAKeys}, {kPrintFeaturePDETiger, kFinishKeys}, {"Ignored", nullptr}};
    std::string cache = writeCache(h.ppd, table);

    // Options without choices: every qualifying choice of A against every
    // qualifying choice of B (A's None and B's Off are never used).
    std::vector<Entry> options = {
        {"BOpt:X", {0, 0, 1}}, {"BOpt:X", {0, 0, 2}}, {"BOpt:Y", {0, 0, 1}}, {"BOpt:Y", {0, 0, 2}}};
    // Each entry maps "Option:Choice" to the group, option and choice it conflicts with. Here
    // group 0, option 0 (AOpt), choices 1 and 2.
    EXPECT_EQ(sorted(readSection(cache, "Options")), options);

    std::vector<Entry> finishing = {
        // Two forbidding choices under one key.
        {"Duplex:DuplexNoTumble", {1, 2, 1}},
        {"Duplex:DuplexNoTumble", {1, 2, 2}},
        {"Duplex:DuplexTumble", {1, 1, 1}},
        {"Duplex:DuplexTumble", {1, 2, 1}},
        // VLStaple's first choice "Normal" gets no entry; the unknown Tray9 none.
        {"VLStaple:Staple1", {1, 0, 2}},
        {"VLStaple:Staple2", {1, 0, 2}},
    };
    EXPECT_EQ(sorted(readSection(cache, kPrintFeaturePDETiger)), finishing);
    EXPECT_TRUE(readSection(cache, "Ignored").empty());

    // Layout: name line, one entries line, and the PPD's stamp line last.
    EXPECT_EQ(cache.rfind("Options\nBOpt:", 0), 0u) << cache;
    // The entries line ends with '@' and a newline, and then comes the PPD's stamp line with no
    // newline of its own.
    EXPECT_TRUE(cache.ends_with("@\n*% Last Edit Date: Mar 07 2026")) << cache;
}

TEST(QuickVPPD, OnlyTheFirstOfTwoSectionsWithOneNameIsRead) {
    PPDHandle h;
    const x_PDEConstr table[] = {{"Twice", kAKeys}, {"Twice", kFinishKeys}, {nullptr, nullptr}};
    std::string cache = writeCache(h.ppd, table);
    vl::ConstraintHash hash = readSection(cache, "Twice");
    // The 4 entries are the AOpt against BOpt pairs of the first "Twice"; the Duplex key comes
    // only from the second.
    EXPECT_EQ(hash.size(), 4u);
    EXPECT_EQ(hash.count("Duplex:DuplexTumble"), 0u);
}

TEST(QuickVPPD, ReaderLeavesTheHashAloneWithoutItsSection) {
    vl::ConstraintHash hash{{"Keep:Me", {9, 9, 9}}};
    CQuickVPPD reader(&hash, "Missing");
    // The stream holds only section "Other", so nothing is read for "Missing".
    std::istringstream in("Other\nA:B@1@2@3@\n");
    in >> reader;
    EXPECT_EQ(hash.size(), 1u);

    // A failed stream is not read at all; a torn entry ends the section.
    std::istringstream failed("Missing\nA:B@1@2@3@\n");
    failed.setstate(std::ios::failbit);
    failed >> reader;
    EXPECT_EQ(hash.size(), 1u);
    // A:B is complete and is added, while C:D lacks its third field and final '@', so reading
    // stops there: Keep:Me plus A:B gives 2.
    std::istringstream torn("Missing\nA:B@1@2@3@C:D@4@5\n");
    torn >> reader;
    EXPECT_EQ(hash.size(), 2u);
    EXPECT_EQ(hash.count("C:D"), 0u);
}

TEST(QuickVPPD, GetOneLine) {
    std::string text = "key@12@", out = "pre-";
    // The text before '@' is appended to out, and that text together with the '@' is removed from
    // text. Without a delimiter the result is -1 and both strings stay as they were.
    EXPECT_EQ(getoneline(text, out, '@'), 0);
    EXPECT_EQ(out, "pre-key");
    EXPECT_EQ(text, "12@");
    std::string none = "no delimiter", untouched = "x";
    EXPECT_EQ(getoneline(none, untouched, '@'), -1);
    EXPECT_EQ(none, "no delimiter");
    EXPECT_EQ(untouched, "x");
}

TEST(QuickVPPD, MarkedForbiddingChoiceMakesAConflict) {
    PPDHandle h;
    const x_PDEConstr table[] = {{"S", kFinishKeys}, {nullptr, nullptr}};
    vl::ConstraintHash hash = readSection(writeCache(h.ppd, table), "S");

    // Defaults: VLStaple=Staple2, VLPunch=None: nothing forbids short-edge.
    EXPECT_FALSE(IsPPDChoiceConflicted(h.ppd, &hash, "Duplex", "DuplexTumble"));
    ppdMarkOption(h.ppd, "VLStaple", "Staple1");
    // With Staple1 marked, the Duplex:DuplexTumble triple {1, 1, 1} (group 1, option 1 VLStaple,
    // choice 1) names a marked choice, so this is a conflict.
    EXPECT_TRUE(IsPPDChoiceConflicted(h.ppd, &hash, "Duplex", "DuplexTumble"));
    // DuplexNoTumble's triples {1, 2, 1} and {1, 2, 2} name VLPunch choices, and neither is marked
    // while VLPunch is None.
    EXPECT_FALSE(IsPPDChoiceConflicted(h.ppd, &hash, "Duplex", "DuplexNoTumble"));
    EXPECT_FALSE(IsPPDChoiceConflicted(h.ppd, "Duplex", "DuplexTumble"))
        << "no hash: never a conflict";

    PPDMenuRows rows;
    int count = 0;
    // One row per choice: option key, choice key, choice text and conflict flag; count receives
    // the number of rows.
    GetUIListFromPPD(h.ppd, &hash, "Duplex", &rows, &count);
    PPDMenuRows expected = {{"Duplex", "None", "Off", kConflictFalse},
                            {"Duplex", "DuplexNoTumble", "Long Edge", kConflictFalse},
                            {"Duplex", "DuplexTumble", "Short Edge", kConflictTrue}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(count, 3);

    PPDMenuRows plain;
    // Without a hash every row gets kConflictFalse; the call returns 1 here, as it does for a
    // missing option below.
    EXPECT_EQ(InitializeValueFromPPD(h.ppd, &plain, "Duplex"), 1);
    EXPECT_EQ(plain[2][3], kConflictFalse);
}

TEST(QuickVPPD, MenuRowsOfMissingOrEmptyOptions) {
    PPDHandle h;
    PPDMenuRows rows;
    int count = 0;
    // A missing option and an option without choices add no rows, and the count stays 0.
    GetUIListFromPPD(h.ppd, nullptr, "NoSuchOption", &rows, &count);
    GetUIListFromPPD(h.ppd, nullptr, "VLEmpty", &rows, &count);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(InitializeValueFromPPD(h.ppd, &rows, "NoSuchOption"), 1);
}

TEST(QuickVPPD, TriplesOutsideThePPDNameNoChoice) {
    PPDHandle h;
    // Group 1, option 2 (VLPunch), choice 2 exists.
    EXPECT_NE(PPDChoiceAt(h.ppd, {1, 2, 2}), nullptr);
    // Each triple falls outside the PPD: {2, 0, 0} is past the two groups, {1, 4, 0} is past
    // Finishing's four options, and {1, 3, 0} asks for a choice of VLEmpty, which has none.
    for (x_constraints at :
         {x_constraints{2, 0, 0}, x_constraints{1, 4, 0}, x_constraints{1, 3, 0}})
        EXPECT_EQ(PPDChoiceAt(h.ppd, at), nullptr);
    // A cache naming choices the PPD lacks reports no conflict.
    vl::ConstraintHash hash{{"Duplex:DuplexTumble", {40, 1, 1}}};
    // Group 40 names no choice, so even a matching key gives no conflict.
    EXPECT_FALSE(IsPPDChoiceConflicted(h.ppd, &hash, "Duplex", "DuplexTumble"));
}

TEST(QuickVPPD, LoaderReadsTheTigerSectionFromTheCacheTheAttributeNames) {
    TempDir dir;
    const std::string cachePath = dir.file("quick.cache");
    {
        PPDHandle h;
        const x_PDEConstr table[] = {{kPrintFeaturePDETiger, kAKeys},
                                     {kPrintFeaturePDEPanther, kFinishKeys},
                                     {nullptr, nullptr}};
        // The Tiger section holds the AOpt entries (4 of them) and the Panther section holds the
        // finishing ones, so the hash size below shows which section was loaded.
        WriteFile(cachePath, writeCache(h.ppd, table));
    }
    // A PPD whose attribute names the cache file; the loader matches the
    // attribute by prefix.
    const std::string ppdPath = dir.file("cached.ppd");
    // The attribute is appended to the fixture text, and its value is the absolute cache path.
    WriteFile(ppdPath, ReadFile(kFixturePPD) + "*VLQuickPPDCacheFile: \"" + cachePath + "\"\n");
    OpenPPD cached(ppdPath);
    ASSERT_NE(cached.ppd, nullptr);

    // The Tiger section only; the Panther one beside it is not read.
    {
        vl::ConstraintHash hash;
        // The attribute name given is a prefix of VLQuickPPDCacheFile, and the four entries loaded
        // are AOpt's.
        EXPECT_EQ(GetVPPD(cached.ppd, &hash, "PrintFeaturePDE", "VLQuickPPDCache"), 0);
        EXPECT_EQ(hash.size(), 4u);
    }

    // No attribute, or a file that does not open: 1 and the hash untouched.
    vl::ConstraintHash hash{{"Keep:Me", {0, 0, 0}}};
    // No attribute matches this prefix, so the call returns 1 and keeps Keep:Me.
    EXPECT_EQ(GetVPPD(cached.ppd, &hash, "PrintFeaturePDE", "VLNoSuchAttribute"), 1);
    // Removing the cache file leaves the attribute in place but makes the open fail.
    std::filesystem::remove(cachePath);
    EXPECT_EQ(GetVPPD(cached.ppd, &hash, "PrintFeaturePDE", "VLQuickPPDCache"), 1);
    EXPECT_EQ(hash.size(), 1u);
}

TEST(QuickVPPD, StampIsTheEditDateSegmentOfThePPD) {
    struct {
        const char *name;
        std::string ppd;
        std::string stamp;
    } cases[] = {
        {"CR lines", "*PPD-Adobe: \"4.3\"\r*% Last Edit Date: Mar 07 2026\r*PCFileName: \"X\"\r",
         "*% Last Edit Date: Mar 07 2026"},
        {"CRLF lines: the LF before it",
         "*PPD-Adobe: \"4.3\"\r\n*% Last Edit Date: Mar 07 2026\r\n*X: \"1\"\r\n",
         "\n*% Last Edit Date: Mar 07 2026"},
        {"LF lines: its own line only",
         "*PPD-Adobe: \"4.3\"\n*% Last Edit Date: Mar 07 2026\n*X: \"1\"\n",
         "*% Last Edit Date: Mar 07 2026"},
        {"LF lines, stamp last without LF", "*PPD-Adobe: \"4.3\"\n*% Last Edit Date: Mar 07 2026",
         "*% Last Edit Date: Mar 07 2026"},
        {"no stamp", "*PPD-Adobe: \"4.3\"\n*X: \"1\"\n", ""},
    };
    TempDir dir;
    const x_PDEConstr none[] = {{nullptr, nullptr}};
    for (const auto &c : cases) {
        WriteFile(dir.file("stamp.ppd"), c.ppd);
        vl::ConstraintHash hash;
        // A null PPD with a table of no sections makes the writer's output just the stamp it finds
        // in the file.
        CQuickVPPD writer(nullptr, &hash, none, (dir.file("stamp.ppd")).c_str());
        std::ostringstream out;
        out << writer;
        EXPECT_EQ(out.str(), c.stamp) << c.name;
    }
    vl::ConstraintHash hash;
    // A path that does not open gives no stamp and no output at all.
    CQuickVPPD missing(nullptr, &hash, none, (dir.file("missing.ppd")).c_str());
    std::ostringstream out;
    out << missing;
    EXPECT_EQ(out.str(), "") << "a PPD that does not open";
}

// Cache files are outside input: nothing in them may crash, overflow or take
// longer than their length.
TEST(QuickVPPD, HostileCacheFilesLoadSafely) {
    // 200000 entries under one key, with choices cycling 0, 1, 2; all are kept, because a key may
    // repeat.
    std::string longLine = "S\n";
    for (int i = 0; i < 200000; ++i)
        longLine += "Duplex:DuplexTumble@1@2@" + std::to_string(i % 3) + "@";
    struct {
        const char *name;
        std::string cache;
        size_t entries;
    } cases[] = {
        {"numbers past int", "S\nK:C@99999999999999999999@-99999999999999999999@70000@\n", 1},
        {"fields that are no numbers", "S\nK:C@x@@ 7@\n", 1},
        {"empty keys skipped", "S\n@1@2@3@K:C@1@2@3@\n", 1},
        {"a NUL in a key", std::string("S\nK\0C@1@2@3@\n", 13), 1},
        {"section name last in the file", "S", 0},
        {"section without entries", "S\n\nK:C@1@2@3@\n", 0},
        {"no '@' at all", "S\nK:C 1 2 3\n", 0},
        {"a long line", longLine, 200000},
    };
    PPDHandle h;
    for (const auto &c : cases) {
        vl::ConstraintHash hash = readSection(c.cache, "S");
        EXPECT_EQ(hash.size(), c.entries) << c.name;
        // Triples naming no choice of the PPD are never a conflict.
        EXPECT_FALSE(IsPPDChoiceConflicted(h.ppd, &hash, "K", "C")) << c.name;
        PPDMenuRows rows;
        GetUIListFromPPD(h.ppd, &hash, "Duplex", &rows, nullptr);
        // Duplex's three choices still give three rows whatever the hash holds; a null count
        // pointer is accepted here.
        EXPECT_EQ(rows.size(), 3u) << c.name;
    }
    vl::ConstraintHash hash =
        readSection("S\nK:C@99999999999999999999@-99999999999999999999@70000@\n", "S");
    // The clamped values keep their low 16 bits: 0x7FFFFFFF gives 0xFFFF, 0x80000000 gives 0, and
    // 70000 gives 4464.
    EXPECT_EQ(hash.begin()->second, (x_constraints{0xFFFF, 0, 70000 - 65536}))
        << "atoi's clamped value, cut to 16 bits";
}

// Odd UIConstraints: options or choices the PPD lacks, an option against
// itself, options without qualifying choices, keyword case.
TEST(QuickVPPD, OddConstraintsConvertWithoutHarm) {
    TempDir dir;
    const std::string path = dir.file("odd.ppd");
    // The appended lines give AOpt against itself, an unknown option on either side, the
    // choiceless VLEmpty, and lower-case keywords.
    WriteFile(path, ReadFile(kFixturePPD) + "*UIConstraints: *AOpt On1 *AOpt On2\n"
                                            "*UIConstraints: *NoSuch *BOpt\n"
                                            "*UIConstraints: *BOpt *NoSuch X\n"
                                            "*UIConstraints: *VLEmpty *BOpt\n"
                                            "*UIConstraints: *aopt on1 *VLEmpty\n");
    OpenPPD odd(path);
    ASSERT_NE(odd.ppd, nullptr);
    const char *const keys[] = {"AOpt", "BOpt", "VLEmpty", "NoSuch", nullptr};
    const x_PDEConstr table[] = {{"S", keys}, {nullptr, nullptr}};
    vl::ConstraintHash hash = readSection(writeCache(odd.ppd, table), "S");
    // The fixture's A-B pairs, A's self-constraint, and the key of the
    // option the PPD lacks (option 2 as written); nothing for VLEmpty.
    EXPECT_EQ(hash.count("AOpt:On2"), 1u);
    EXPECT_EQ(hash.count("NoSuch:X"), 2u) << "one per qualifying choice of BOpt";
    // 4 fixture AOpt-BOpt pairs, plus 1 for AOpt On1 against On2, plus 2 for NoSuch:X, makes 7.
    EXPECT_EQ(hash.size(), 4u + 1 + 2);
    ppdMarkOption(odd.ppd, "AOpt", "On1");
    // Marking On1 makes On2 conflicted through AOpt's constraint against itself.
    EXPECT_TRUE(IsPPDChoiceConflicted(odd.ppd, &hash, "AOpt", "On2"));
}
