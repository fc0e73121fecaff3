// Finishing features, the special-page command file and the fax rows with
// the recipients: the part of the header that makes the job a direct fax.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filter/command_table.h"
#include "filter/job.h"
#include "filter/settings.h"
#include "filter/ticket.h"
#include "ticket/device_values.h"

namespace {

using vl::BreaksOut;
using vl::HasControlCharacter;
using vl::Is;
using vl::IsNot;
using vl::NonEmpty;
using vl::RowsAreWellFormed;

// The values of these option constants are the ones the conditions in the features table compare
// against. EndOfSetPage (4) selects rows 7 and 9, and EndOfSetCopy (5) selects rows 8 and 10.
constexpr int OptionTabMarginNone = 0;
constexpr int OptionTabMargin = 1;
constexpr int OptionTrimmerNone = 0;
constexpr int OptionTrimmer = 1;
constexpr int OptionNumInSequenceNone = 0;
constexpr int OptionNumInSequence = 1;
constexpr int OptionOffsetStackingEndOfSetPage = 4;
constexpr int OptionOffsetStackingEndOfSetCopy = 5;
constexpr int EjectOptionsOff = 1;
constexpr int EjectOptionsDown = 2;
constexpr int EjectOptionsUp = 3;
constexpr int EjectOptionsDownReverse = 4;
constexpr int EjectOptionsUpReverse = 5;

constexpr int faxModuleNotExist = 0;
constexpr int faxModulePCC = 1;
constexpr int faxModuleFaxMini = 2;
constexpr int faxModuleSIPFax = 3;
constexpr int faxModuleSIPAndMini = 4;
constexpr int outsideExtensionInstalled = 1;
constexpr int FaxResolutionNormal = 1;
constexpr int FaxResolutionFine = 2;
constexpr int FaxResolutionSuperFine = 3;
constexpr int FaxResolutionUltraFine = 4;
constexpr int TransmissionReportON = 1;
constexpr int TransmissionReportONERROR = 2;
constexpr int TransmissionReportOFF = 3;
constexpr int SendHeaderON = 1;
constexpr int SendHeaderOFF = 0;

// These are short aliases for the global option structs, so that each table row can name a field
// on one line.
constexpr vl::VpjlOptionFeatures &FT = vpjlOptionFeatures;
constexpr vl::VpjlOptionDFaxSetting &DF = vpjlOptionDFaxSetting;

// Rows: format (quotes and line ends as the device gets them), values for the
// placeholders in order, conditions (all must hold, tested in order).
// clang-format off
constexpr FmtTableEntry kFeaturesFmtTable[] = {
/* 1*/ {"@PJL SET JOBATTR=\"@TABS=OFF\"\n",             {},                        {Is(FT.tabMargin, OptionTabMarginNone)}},
/* 2*/ {"@PJL SET JOBATTR=\"@TABS=%s\"\n",              {FT.tabMarginShift},       {Is(FT.tabMargin, OptionTabMargin)}},
/* 3*/ {"@PJL SET JOBATTR=\"@TRMR=0\"\n",               {},                        {Is(FT.trimmer, OptionTrimmerNone)}},
/* 4*/ {"@PJL SET JOBATTR=\"@TRMR=%s\"\n",              {FT.trimmerCuttingSize},   {Is(FT.trimmer, OptionTrimmer)}},
/* 5*/ {"@PJL SET JOBATTR=\"@MDOC=0\"\n",               {},                        {Is(FT.numInSequence, OptionNumInSequenceNone)}},
/* 6*/ {"@PJL SET JOBATTR=\"@MDOC=%s\"\n",              {FT.numInSequenceValue},   {Is(FT.numInSequence, OptionNumInSequence)}},
/* 7*/ {"@PJL SET JOBOFFSET=PAGES\n",                   {},                        {Is(FT.offsetStacking, OptionOffsetStackingEndOfSetPage)}},
/* 8*/ {"@PJL SET JOBOFFSET=COPIES\n",                  {},                        {Is(FT.offsetStacking, OptionOffsetStackingEndOfSetCopy)}},
/* 9*/ {"@PJL SET JOBATTR=\"@OCSN=%s\"\n",              {FT.offsetStackingPages},  {Is(FT.offsetStacking, OptionOffsetStackingEndOfSetPage)}},
/*10*/ {"@PJL SET JOBATTR=\"@OCSN=%s\"\n",              {FT.offsetStackingUnits},  {Is(FT.offsetStacking, OptionOffsetStackingEndOfSetCopy)}},
/*11*/ {"@PJL SET JOBATTR=\"@FACE=OFF\"\n",             {},                        {Is(FT.ejectOptions, EjectOptionsOff)}},
/*12*/ {"@PJL SET JOBATTR=\"@FACE=DOWN\"\n",            {},                        {Is(FT.ejectOptions, EjectOptionsDown)}},
/*13*/ {"@PJL SET JOBATTR=\"@FACE=UP\"\n",              {},                        {Is(FT.ejectOptions, EjectOptionsUp)}},
/*14*/ {"@PJL SET JOBATTR=\"@FACE=DOWN_REVERSE\"\n",    {},                        {Is(FT.ejectOptions, EjectOptionsDownReverse)}},
/*15*/ {"@PJL SET JOBATTR=\"@FACE=UP_REVERSE\"\n",      {},                        {Is(FT.ejectOptions, EjectOptionsUpReverse)}},
};

// Unlike the features rows, which end in a bare line feed, every row here ends in CR LF. Each
// resolution row writes two commands, a RESOLUTION and a FARE.
constexpr FmtTableEntry kDFaxSettingFmtTable[] = {
/* 1*/ {"@PJL SET JOBATTR=\"@FCRD=1\"\r\n",             {},                 {IsNot(DF.faxModuleType, faxModulePCC), IsNot(DF.faxModuleType, faxModuleFaxMini), IsNot(DF.faxModuleType, faxModuleSIPAndMini)}},
/* 2*/ {"@PJL SET JOBATTR=\"@FCRD=2\"\r\n",             {},                 {Is(DF.faxModuleType, faxModulePCC)}},
/* 3*/ {"@PJL SET JOBATTR=\"@FCRD=3\"\r\n",             {},                 {IsNot(DF.faxModuleType, faxModuleNotExist), IsNot(DF.faxModuleType, faxModulePCC), IsNot(DF.faxModuleType, faxModuleSIPFax)}},
/* 4*/ {"@PJL SET JOBATTR=\"@OLEK=1\"\r\n",             {},                 {IsNot(DF.outsideExtension, outsideExtensionInstalled)}},
/* 5*/ {"@PJL SET JOBATTR=\"@OLEK=2\"\r\n",             {},                 {Is(DF.outsideExtension, outsideExtensionInstalled)}},
/* 6*/ {"@PJL SET JOBATTR=\"@IPFK=1\"\r\n",             {},                 {IsNot(DF.faxModuleType, faxModuleSIPFax), IsNot(DF.faxModuleType, faxModuleSIPAndMini)}},
/* 7*/ {"@PJL SET JOBATTR=\"@IPFK=2\"\r\n",             {},                 {IsNot(DF.faxModuleType, faxModuleNotExist), IsNot(DF.faxModuleType, faxModulePCC), IsNot(DF.faxModuleType, faxModuleFaxMini)}},
/* 8*/ {"@PJL SET RESOLUTION=200\r\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\r\n",    {}, {Is(DF.faxResolution, FaxResolutionNormal)}},
/* 9*/ {"@PJL SET RESOLUTION=200\r\n@PJL SET JOBATTR=\"@FARE=FINE\"\r\n",      {}, {Is(DF.faxResolution, FaxResolutionFine)}},
/*10*/ {"@PJL SET RESOLUTION=400\r\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\r\n", {}, {Is(DF.faxResolution, FaxResolutionSuperFine)}},
/*11*/ {"@PJL SET RESOLUTION=600\r\n@PJL SET JOBATTR=\"@FARE=ULTRAFINE\"\r\n", {}, {Is(DF.faxResolution, FaxResolutionUltraFine)}},
/*12*/ {"@PJL SET JOBATTR=\"@TRRE=ON\"\r\n",            {},                 {Is(DF.transmissionReport, TransmissionReportON)}},
/*13*/ {"@PJL SET JOBATTR=\"@TRRE=ONERROR\"\r\n",       {},                 {Is(DF.transmissionReport, TransmissionReportONERROR)}},
/*14*/ {"@PJL SET JOBATTR=\"@TRRE=OFF\"\r\n",           {},                 {Is(DF.transmissionReport, TransmissionReportOFF)}},
/*15*/ {"@PJL SET JOBATTR=\"@DESE=%s\"\r\n",            {DF.delaySendDummy},{NonEmpty(DF.delaySendDummy)}},
/*16*/ {"@PJL SET JOBATTR=\"@FATM=%s\"\r\n",            {DF.delaySend},     {NonEmpty(DF.delaySend)}},
/*17*/ {"@PJL SET JOBATTR=\"@TXHE=ON\"\r\n",            {},                 {Is(DF.sendHeader, SendHeaderON)}},
/*18*/ {"@PJL SET PAPER=%s\r\n",                        {DF.paperSize},     {NonEmpty(DF.paperSize)}},
/*19*/ {"@PJL SET JOBATTR=\"@TXHE=OFF\"\r\n",           {},                 {Is(DF.sendHeader, SendHeaderOFF)}},
};
// clang-format on

static_assert(std::size(kFeaturesFmtTable) == 15 && RowsAreWellFormed(kFeaturesFmtTable));
// The counts are written into the assertions, so adding or removing a row breaks the build until
// the count is updated.
static_assert(std::size(kDFaxSettingFmtTable) == 19 && RowsAreWellFormed(kDFaxSettingFmtTable));

// The job's user, whose files alone the job may take from the spool folder.
std::string gSpecialPageOwner;

// Opens the special-page file only when it is a regular file (not a link)
// directly inside the configured spool folder, made by the job's own user and
// with no other name: the folder is shared, and a job must not send and
// delete another user's file by naming it. Answers the folder's handle and
// the file's name in it for the deletion.
int OpenSpecialPageFile(const char *path, int &folder, std::string &name) {
    // The path is split at its last slash: "/spool/a" gives the folder "/spool" and the name "a",
    // "/a" gives the folder "/", and a path with no slash is refused before anything is opened.
    std::string_view text(path);
    size_t slash = text.rfind('/');
    if (slash == std::string_view::npos)
        return -1;
    name = std::string(text.substr(slash + 1));
    std::string parent(slash == 0 ? "/" : std::string(text.substr(0, slash)));
    // An empty name (a path ending in a slash), "." or ".." would name a folder rather than a file
    // inside it, so each is refused.
    if (name.empty() || name == "." || name == "..")
        return -1;

    // Both folders are compared after realpath, so a link or a ".." in the job's path still
    // matches the setting when it leads to the same folder; if either cannot be resolved, the file
    // is refused.
    const std::string &spool = vl::GetFilterSettings().specialPageFolder;
    char resolvedParent[PATH_MAX], resolvedSpool[PATH_MAX];
    if (!realpath(parent.c_str(), resolvedParent) || !realpath(spool.c_str(), resolvedSpool) ||
        std::strcmp(resolvedParent, resolvedSpool) != 0)
        return -1;

    // The folder is opened by the resolved path, and the file is then opened and later deleted
    // relative to this handle, so both steps act on the folder that was just compared.
    folder = open(resolvedSpool, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    // O_NOFOLLOW refuses a link as the last part of the name, and O_NONBLOCK keeps a FIFO placed
    // there from holding up the open.
    int fd =
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    // The owner is looked up on every call from the name that SpecialPageSetJobUser stored; if
    // that name has no password entry, the file is refused.
    const struct passwd *owner = getpwnam(gSpecialPageOwner.c_str());
    // fstat checks the descriptor that is already open, not the path, so the file cannot be
    // swapped between the check and the read.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !owner ||
                    st.st_uid != owner->pw_uid)) {
        close(fd);
        fd = -1;
    }
    // On any failure both handles are closed and folder is set to -1, so a caller has something to
    // close only when a descriptor comes back.
    if (fd < 0) {
        close(folder);
        folder = -1;
    }
    return fd;
}

} // namespace

// These spans expose both tables to other files, which hand them to OutputVPJLCommandFromArray.
const std::span<const FmtTableEntry> FeaturesFmtTable = kFeaturesFmtTable;
const std::span<const FmtTableEntry> DFaxSettingFmtTable = kDFaxSettingFmtTable;

// The features rows are written in table order: rows 7 and 9 come out together for the
// end-of-set-page value, and rows 8 and 10 for the end-of-set-copy value.
void FeaturesOutputVPJLCommandFromFilter() {
    OutputVPJLCommandFromArray(FeaturesFmtTable);
}

// This must be called before InjectVPIFCommandSP, because the owner check reads gSpecialPageOwner;
// a null user is stored as an empty string.
void SpecialPageSetJobUser(const char *user) {
    gSpecialPageOwner = user ? user : "";
}

// With the first byte zero, InjectVPIFCommandSP returns at once until a path is written into
// psOptionSpecialPage.
void SpecialPageInializeDescriptionTable() {
    std::memset(psOptionSpecialPage, 0, sizeof psOptionSpecialPage);
}

void InjectVPIFCommandSP() {
    // An empty path means the job has no special page, so nothing is written and nothing is
    // logged.
    if (psOptionSpecialPage[0] == '\0')
        return;
    int folder = -1;
    std::string name;
    int fd = OpenSpecialPageFile(psOptionSpecialPage, folder, name);
    if (fd < 0) {
        // The path is the job's own: a line end in it must not start a line
        // that the scheduler reads as an instruction ("PPD:", "ATTR:").
        fprintf(stderr, "DEBUG: Special page command file skipped: %s\n",
                HasControlCharacter(psOptionSpecialPage) ? "(name not printable)"
                                                         : psOptionSpecialPage);
        return;
    }
    // The file is copied to stdout unchanged, one block of up to 2048 bytes at a time. An
    // interrupted read is retried, and the copy stops at end of file or at any other read error.
    char block[2048];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            VLfwrite(block, 1, static_cast<size_t>(got), stdout);
    close(fd);
    // The file is deleted through the checked folder's handle and the name that was opened, so a
    // path changed after the check cannot point the deletion elsewhere.
    unlinkat(folder, name.c_str(), 0); // a file that cannot be deleted is left behind
    close(folder);
}

// The order is fixed: the setting rows first, then one line per phonebook item, and IEXT=STANDARD
// last.
void InjectVPIFCommandFaxSetting() {
    // Exactly one OLEK row is written for any value. For faxModuleType SIPAndMini, rows 3 and 7
    // match and rows 1 and 6 do not; for faxModuleNotExist, rows 1 and 6 match instead.
    OutputVPJLCommandFromArray(DFaxSettingFmtTable);
    // dFaxPhonebook: one line per item, at most 20 + 512 + 3 bytes.
    for (size_t i = 0; i < dFaxSetting.size(); i++) {
        if (BreaksOut(dFaxSetting[i]))
            continue; // refused before the header (HeaderValuesBreakOut)
        // Each item is wrapped in the double-quote symbol and ends in CR LF, the same line end as
        // the table rows.
        VLfprintf(stdout, "@PJL SET JOBATTR=%c@%s%c%c%c", CTRLSym_DOUBLE, dFaxSetting[i].c_str(),
                  CTRLSym_DOUBLE, CTRLSym_CR, CTRLSym_LF);
    }
    // Clearing the list means a second call writes the setting rows again but no items.
    dFaxSetting.clear();
    VLfprintf(stdout, "@PJL SET JOBATTR=%c@IEXT=STANDARD%c%c%c", CTRLSym_DOUBLE, CTRLSym_DOUBLE,
              CTRLSym_CR, CTRLSym_LF);
}

// Returns 0 when at least one recipient was counted. Otherwise it returns 1 after logging the
// stored phone-number problem, or, when there is none, the request for a fax number.
int ShouldCancelJobAndShowError() {
    if (vpjlOptionDFaxSetting.recipientCount > 0)
        return 0;
    if (!vl::faxPhoneProblem.empty()) {
        LogMessage("ERROR", "%s Nothing was sent.", vl::faxPhoneProblem.c_str());
        return 1;
    }
    fputs("ERROR:<Please enter a fax number.>\n", stderr);
    return 1;
}
