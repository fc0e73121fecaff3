// job_filter as CUPS runs it: real option strings, the driver's PPD, a real
// raster file; stdout compared byte for byte with the expected device stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filter/host_identity.h"
#include "filter/tests/filter_process.h"
#include "platform/sealed_value.h"
#include "ticket/ticket_keys.h"

namespace {

// A string literal, so ticket keys can be written as P "Key=…" by literal concatenation.
#define P "com.vantorel.kqd.printsettings."

// Every expected stream begins with this line, unless a special page's commands come first.
const std::string kHead = "\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n";
const std::string kEnter = "@PJL ENTER LANGUAGE=PDF\n";
// The trailer ends in LF alone, unlike most attribute rows.
const std::string kTrailer = "\x1b%-12345X@PJL EOJ\n";

// The stream mixes line ends: the client rows and some hold rows end in LF, most others in CR LF,
// so both helpers exist to keep the bytes exact.
std::string Lf(const std::string &text) {
    return "@PJL SET " + text + "\n";
}
std::string CrLf(const std::string &text) {
    return "@PJL SET " + text + "\r\n";
}
// Wraps a value as JOBATTR="@value", the form of every attribute row.
std::string Attr(const std::string &text) {
    return "JOBATTR=\"@" + text + "\"";
}

// The ticket the fax panels write for one recipient, and its lines.
const std::string kItem = "FAEN=00312345678{20}{30}{7VGFuYWth}{}comment";
// The ticket most cases build on: module 2, outside extension 2, send header on, resolution 1,
// report 2, A4 paper and one recipient; kFaxLines are the rows it gives.
const std::string kFaxTicket =
    P "DeviceOptionFaxModuleTypePopupListTicket=2 " P
      "DeviceOptionOutsideExtensionKitPopupListTicket=2 " P "DFaxSendHeaderTicket=1 " P
      "DFFaxResolutionPopupListTicket=1 " P "DFTransmissionReportPopupListTicket=2 " P
      "DFRecipientListCountTicket=1 " P "DFRecipientPaperSizeTicket=A4 " P
      "DFRecipientListItemKeyTicket0=" +
    kItem;
// Module 2 gives FCRD=3 and IPFK=1, and outside extension 2 gives OLEK=1, as the ModuleFaxMini
// case shows.
const std::string kFaxModuleLines =
    CrLf(Attr("FCRD=3")) + CrLf(Attr("OLEK=1")) + CrLf(Attr("IPFK=1"));
// Resolution 1 writes both the RESOLUTION row and FARE=NORMAL.
const std::string kNormal = CrLf("RESOLUTION=200") + CrLf(Attr("FARE=NORMAL"));
const std::string kIext = CrLf(Attr("IEXT=STANDARD"));
// The order the filter writes fax rows: module, resolution, report, send header, paper, each
// recipient, then IEXT.
const std::string kFaxLines = kFaxModuleLines + kNormal + CrLf(Attr("TRRE=ONERROR")) +
                              CrLf(Attr("TXHE=ON")) + CrLf("PAPER=A4") + CrLf(Attr(kItem)) + kIext;

// The job runs on a host of our own: its name and addresses come from a
// hosts file of the test (when the machine allows namespaces).
const std::string kHostName = "vlhost";
const std::string kHosts = "127.0.0.1 localhost\n127.0.1.1 vlhost\n192.168.1.10 vlhost\n";

// The expected client rows: host name, user, address when there is one, and N-up.
std::string ClientLines(const std::string &user = "tanaka", const std::string &nup = "1") {
    std::string host = "vlhost", address = "IC0A8010A";
    // Without namespaces the filter sees the machine's own identity, so the expectation is built
    // with the filter's own GetClientIPAddress.
    if (!CanUseNamespaces()) { // the machine's own identity, as the filter sees it
        GetClientIPAddress();
        // An empty host name is written as UnknownHost.
        host = HostNameStr[0] ? HostNameStr : "";
        address = IPAddressStr;
    }
    return Lf(host.empty() ? Attr("CNAM=UnknownHost") : Attr("CNAM=" + host)) +
           Lf(Attr("LUNA=" + user)) + (address.empty() ? "" : Lf(Attr("HOAD=" + address))) +
           Lf(Attr("NLPP=" + nup));
}

class JobStream : public ::testing::Test {
  protected:
    TempDir dir;
    // Initialised after dir, which is declared first, so the path can be taken from it.
    std::string raster = dir.file("page.ras");

    // The settings file sends job copies and special pages into the test's own folders; the raster
    // is 170 × 220 pixels at 20 dpi to keep runs quick.
    JobStream() {
        std::filesystem::create_directory(dir.file("spool"));
        std::filesystem::create_directory(dir.file("copies"));
        dir.write("job_filter.conf", "# test settings\nJobCopyFolder=" + dir.file("copies") +
                                         "\nSpecialPageFolder=" + dir.file("spool") +
                                         "\nMessageFolder=" + SourcePath("resources/filter") +
                                         "\n");
        dir.write("hosts", kHosts);
        WriteSampleRaster(raster, 170, 220, 20);
    }

    FilterCall Call(const std::string &options) {
        FilterCall call;
        call.options = options;
        call.rasterFile = raster;
        call.env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path(),
                    "CUPS_FILETYPE=application/vnd.cups-raster"};
        // Only where namespaces work; elsewhere the child keeps the machine's identity, which
        // ClientLines() then reads.
        if (CanUseNamespaces()) {
            call.hostName = kHostName;
            call.hostsFile = dir.file("hosts");
        }
        return call;
    }

    FilterRun Run(const std::string &options) { return RunFilter(Call(options)); }
};

// The header up to and with the language line; the pages (a PDF document or
// nothing) follow, then the trailer.
void ExpectStream(const FilterRun &run, const std::string &header) {
    EXPECT_EQ(run.status, 0) << run.err;
    size_t enter = run.out.find(kEnter);
    ASSERT_NE(enter, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(0, enter + kEnter.size()), header);
    // Makes sure the trailer fits after the ENTER line before the page bytes are cut out.
    ASSERT_GE(run.out.size(), enter + kEnter.size() + kTrailer.size());
    std::string pages = run.out.substr(enter + kEnter.size(),
                                       run.out.size() - enter - kEnter.size() - kTrailer.size());
    // The pages are either absent or a PDF document.
    EXPECT_TRUE(pages.empty() || pages.starts_with("%PDF-")) << pages.substr(0, 40);
    EXPECT_TRUE(run.out.ends_with(kTrailer));
}

struct StreamCase {
    const char *name;
    std::string options;
    std::string header; // computed: the client lines depend on the host
};

// Test listings show a case by its name.
void PrintTo(const StreamCase &c, std::ostream *os) {
    *os << c.name;
}

class StreamCases : public JobStream, public ::testing::WithParamInterface<StreamCase> {};

// Each case's whole header is compared byte for byte.
TEST_P(StreamCases, HeaderIsByteForByte) {
    ExpectStream(Run(GetParam().options), GetParam().header);
}

// The panels store a value that begins with "/" (a path) in slash-decimal form.
std::string SlashDecimal(const std::string &text) {
    std::string out;
    for (unsigned char c : text)
        out.append("/").append(std::to_string(c));
    return out;
}

// The leading space lets it be appended; with index 0 it repeats the ticket's item 0 key, and the
// expected rows show the later value is the one used.
std::string Item(const std::string &value, int index = 0) {
    return " " P "DFRecipientListItemKeyTicket" + std::to_string(index) + "=" + value;
}

// The full fax ticket plus the case's own keys.
std::string Fax(const std::string &options) {
    return kFaxTicket + " " + options;
}
// A header whose rows before the client lines are `before` and after them `after`.
std::string Header(const std::string &before, const std::string &after = "",
                   const std::string &client = ClientLines()) {
    // head, rows before the client rows (administrator accounting, print types), client rows, rows
    // after them (user accounting), fax rows, then ENTER.
    return kHead + before + client + after + kFaxLines + kEnter;
}

// Print types 2 to 5 add hold rows before the client rows; accounting in mode 1 writes before them
// and mode 2 after, mode 3 writes none. A password or user left out drops its row rather than
// writing it empty.
std::vector<StreamCase> Cases() {
    // Taken once, for the cases that build their header without Header().
    const std::string c = ClientLines();
    return {
        {"NoAccountingKeys", kFaxTicket, Header("")},

        // Print types.
        {"NormalPrint", Fax(P "PrintTypeTicketKey=1 " P "PrintTypeUserNameTicketKey=sato"),
         Header("")},
        {"SecurePrint",
         Fax(P "PrintTypeTicketKey=2 " P "PrintTypeUserNameTicketKey=sato " P
               "PrintTypePasswordTicketKey=1234 " P "DocumentNameTypeTicketKey=2 " P
               "DocumentNameTicketKey=Plan"),
         Header(Lf("HOLD=STORE") + Lf("HOLDTYPE=PRIVATE") + CrLf("USERNAME=\"sato\"") +
                CrLf("HOLDENCRYPTKEY=\"1234\"") + CrLf("JOBNAME=\"Plan\""))},
        {"SecurePrintWithoutPassword",
         Fax(P "PrintTypeTicketKey=2 " P "PrintTypeUserNameTicketKey=sato"),
         Header(Lf("HOLD=STORE") + CrLf("USERNAME=\"sato\""))},
        {"SamplePrint", Fax(P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey=sato"),
         Header(Lf("HOLD=PROOF") + CrLf("USERNAME=\"sato\""))},
        {"SamplePrintWithoutUser", Fax(P "PrintTypeTicketKey=3"), Header("")},
        {"DelayedPrint",
         Fax(P "PrintTypeTicketKey=4 " P "PrintTypeUserNameTicketKey=sato " P
               "DelayPrintTicketKey=22:30"),
         Header(CrLf(Attr("PRTM=22:30")))},
        {"MailboxPrint",
         Fax(P "PrintTypeTicketKey=5 " P "PrintTypeMBNTicketKey=0012 " P
               "PrintTypeMBNPasswordTicketKey=s3cret"),
         Header(Lf("HOLD=BOXSTORE") + Lf("HOLDTYPE=PRIVATE") + CrLf("BOXNUMBER=0012") +
                CrLf("BOXENCRYPTKEY=\"s3cret\""))},
        {"MailboxPrintWithoutPassword",
         Fax(P "PrintTypeTicketKey=5 " P "PrintTypeMBNTicketKey=0012"),
         Header(Lf("HOLD=BOXSTORE") + CrLf("BOXNUMBER=0012"))},
        {"PrintTypeAbsentStillNamesUserAndJob",
         Fax(P "PrintTypeUserNameTicketKey=sato " P "DocumentNameTypeTicketKey=1 " P
               "PrintTypeProductTypeTicketKey=0"),
         Header(CrLf("USERNAME=\"sato\"") + CrLf("JOBNAME=\"Quarterly report\""))},
        {"JobTitleCutForProductType2",
         Fax(P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey=sato " P
               "DocumentNameTypeTicketKey=1 " P "PrintTypeProductTypeTicketKey=2"),
         Header(Lf("HOLD=PROOF") + CrLf("USERNAME=\"sato\"") + CrLf("JOBNAME=\"Quarterly re\""))},

        // Accounting, administrator mode.
        {"AdminFixedLoginName",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserSettingRadioBtnTicket=1 " P
               "JBAAdminUserIDListCtrlTicket=1 " P "JBAAdminUserPasswordTextEditTicket=pw"),
         Header(CrLf(Attr("JOAU=tanaka")) + CrLf(Attr("JOEP=pw")) + CrLf(Attr("DAID=")))},
        {"AdminFixedEnteredID",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserSettingRadioBtnTicket=1 " P
               "JBAAdminUserIDListCtrlTicket=2 " P "JBAAdminUserIDTextEditTicket=u100 " P
               "JBAAdminDomainNameTextEditTicket=corp " P "JBAAdminAccountIDTextEditTicket=a7 " P
               "JBAAdminStorageIDTextEditTicket=s9"),
         Header(CrLf(Attr("JOAU=u100")) + CrLf(Attr("JOEP=")) + CrLf(Attr("JOAD=corp")) +
                CrLf(Attr("DAID=a7")) + CrLf(Attr("ACID=s9")) + CrLf(Attr("ACEP=")))},
        {"AdminJobTimeAuthentication",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserInputRadioBtnTicket=1 " P
               "JBAInputAuthRadioBtnTicketKey=1 " P "JBAInputUserIDTextEditTicket=u5 " P
               "JBAInputUserPasswordTextEditTicket=pw5 " P "JBAInputDomainNameTextEditTicket=d5"),
         Header(CrLf(Attr("JOAU=u5")) + CrLf(Attr("JOEP=pw5")) + CrLf(Attr("JOAD=d5")) +
                CrLf(Attr("DAID=")))},
        {"AdminJobTimeStorage",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserInputRadioBtnTicket=1 " P
               "JBAInputStrgRadioBtnTicketKey=1 " P "JBAInputStorageIDTextEditTicket=12 " P
               "JBAInputStoragePasswordTextEditTicket=77"),
         Header(CrLf(Attr("DAID=")) + CrLf(Attr("ACID=12")) + Lf(Attr("JOAU=UnknownUser")) +
                Lf(Attr("JOEP=")) + CrLf(Attr("ACEP=77")))},

        // Accounting, user mode: after the client lines.
        {"UserFixedLoginNameNoPassword",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=1"),
         Header("", CrLf(Attr("JOAU=tanaka")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=")))},
        {"UserFixedEnteredID",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=u1 " P
               "JBAUserPasswordTextEditTicket=p1 " P "JBAAccountIDTextEditTicket=acc " P
               "JBAStorageIDTextEditTicket=st " P "JBAStoragePasswordTextEditTicket=sp"),
         Header("", CrLf(Attr("JOAU=u1")) + CrLf(Attr("JOEP=p1")) + CrLf(Attr("DAID=acc")) +
                        CrLf(Attr("ACID=st")) + CrLf(Attr("ACEP=sp")))},
        {"UserJobTimeAuthentication",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserInputRadioBtnTicket=1 " P
               "JBAInputAuthRadioBtnTicketKey=1 " P "JBAInputUserIDTextEditTicket=u2 " P
               "JBAInputAccountIDTextEditTicket=a2"),
         Header("", CrLf(Attr("JOAU=u2")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=a2")))},
        {"UserJobTimeStorage",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserInputRadioBtnTicket=1 " P
               "JBAInputStrgRadioBtnTicketKey=1 " P "JBAInputStorageIDTextEditTicket=12"),
         Header("", CrLf(Attr("DAID=")) + CrLf(Attr("ACID=12")) + Lf(Attr("JOAU=UnknownUser")) +
                        Lf(Attr("JOEP=")) + CrLf(Attr("ACEP=")))},
        {"UserFixedAndJobTimeBoth",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=u1 " P
               "JBAUserInputRadioBtnTicket=1 " P "JBAInputAuthRadioBtnTicketKey=1 " P
               "JBAInputUserIDTextEditTicket=u2"),
         Header("", CrLf(Attr("JOAU=u1")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=")) +
                        CrLf(Attr("JOAU=u2")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=")))},
        // Every other account row: both input groups and both twins of each secret.
        {"AdminFixedLoginNameWithStorage",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserSettingRadioBtnTicket=1 " P
               "JBAAdminUserIDListCtrlTicket=1 " P "JBAAdminDomainNameTextEditTicket=corp " P
               "JBAAdminStorageIDTextEditTicket=s1 " P "JBAAdminStoragePasswordTextEditTicket=sp1"),
         Header(CrLf(Attr("JOAU=tanaka")) + CrLf(Attr("JOEP=")) + CrLf(Attr("JOAD=corp")) +
                CrLf(Attr("DAID=")) + CrLf(Attr("ACID=s1")) + CrLf(Attr("ACEP=sp1")))},
        {"AdminFixedAndJobTimeBothGroups",
         Fax(P "JBAManageTypeListTicketKey=1 " P "JBAAdminUserSettingRadioBtnTicket=1 " P
               "JBAAdminUserIDListCtrlTicket=2 " P "JBAAdminUserIDTextEditTicket=u100 " P
               "JBAAdminUserPasswordTextEditTicket=pw1 " P "JBAAdminAccountIDTextEditTicket=a1 " P
               "JBAAdminUserInputRadioBtnTicket=1 " P "JBAInputAuthRadioBtnTicketKey=1 " P
               "JBAInputStrgRadioBtnTicketKey=1 " P "JBAInputUserIDTextEditTicket=u5 " P
               "JBAInputAccountIDTextEditTicket=a5 " P "JBAInputStorageIDTextEditTicket=s5"),
         Header(CrLf(Attr("JOAU=u100")) + CrLf(Attr("JOEP=pw1")) + CrLf(Attr("DAID=a1")) +
                CrLf(Attr("JOAU=u5")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=a5")) +
                CrLf(Attr("DAID=")) + CrLf(Attr("ACID=s5")) + Lf(Attr("JOAU=UnknownUser")) +
                Lf(Attr("JOEP=")) + CrLf(Attr("ACEP=")))},
        {"UserFixedAndJobTimeBothGroups",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=1 " P "JBAUserPasswordTextEditTicket=p1 " P
               "JBADomainNameTextEditTicket=dom " P "JBAStorageIDTextEditTicket=st " P
               "JBAUserInputRadioBtnTicket=1 " P "JBAInputAuthRadioBtnTicketKey=1 " P
               "JBAInputStrgRadioBtnTicketKey=1 " P "JBAInputUserIDTextEditTicket=u2 " P
               "JBAInputUserPasswordTextEditTicket=p2 " P "JBAInputDomainNameTextEditTicket=d2 " P
               "JBAInputAccountIDTextEditTicket=a2 " P "JBAInputStorageIDTextEditTicket=s2 " P
               "JBAInputStoragePasswordTextEditTicket=sp2"),
         Header("", CrLf(Attr("JOAU=tanaka")) + CrLf(Attr("JOEP=p1")) + CrLf(Attr("JOAD=dom")) +
                        CrLf(Attr("DAID=")) + CrLf(Attr("ACID=st")) + CrLf(Attr("ACEP=")) +
                        CrLf(Attr("JOAU=u2")) + CrLf(Attr("JOEP=p2")) + CrLf(Attr("JOAD=d2")) +
                        CrLf(Attr("DAID=a2")) + CrLf(Attr("DAID=")) + CrLf(Attr("ACID=s2")) +
                        Lf(Attr("JOAU=UnknownUser")) + Lf(Attr("JOEP=")) + CrLf(Attr("ACEP=sp2")))},
        {"OtherModeWritesNoAccountRows",
         Fax(P "JBAManageTypeListTicketKey=3 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=1"),
         Header("")},

        // Client lines: N-up.
        {"NumberUp", Fax("number-up=4"), Header("", "", ClientLines("tanaka", "N4"))},
        {"LayoutRowsAndColumns",
         Fax("com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
             "com.apple.print.PrintSettings.PMLayoutColumns..n.=3"),
         Header("", "", ClientLines("tanaka", "N6"))},

        // Finishing features, when a ticket carries them.
        {"Features",
         Fax(P "TabMarginSwitchTicket=1 " P "TabMarginMMShiftTicket=10 " P
               "TrimmerSwitchTicket=0 " P "NumInSequenceSwitchTicket=1 " P
               "NumInSequenceLArrowTicket=3 " P "OffsetStackingListTicket=4 " P
               "OffsetStackingPagesLArrowTicket=25 " P "EjectOptionsListTicket=4"),
         kHead + c + Lf(Attr("TABS=10")) + Lf(Attr("TRMR=0")) + Lf(Attr("MDOC=3")) +
             Lf("JOBOFFSET=PAGES") + Lf(Attr("OCSN=25")) + Lf(Attr("FACE=DOWN_REVERSE")) +
             kFaxLines + kEnter},

        {"FeaturesOtherChoices",
         Fax(P "TabMarginSwitchTicket=0 " P "TrimmerSwitchTicket=1 " P
               "TrimmerMMCuttingSizeTicket=5 " P "NumInSequenceSwitchTicket=0 " P
               "OffsetStackingListTicket=5 " P "OffsetStackingUnitsLArrowTicket=3 " P
               "EjectOptionsListTicket=1"),
         kHead + c + Lf(Attr("TABS=OFF")) + Lf(Attr("TRMR=5")) + Lf(Attr("MDOC=0")) +
             Lf("JOBOFFSET=COPIES") + Lf(Attr("OCSN=3")) + Lf(Attr("FACE=OFF")) + kFaxLines +
             kEnter},
        {"FaceDown", Fax(P "EjectOptionsListTicket=2"),
         kHead + c + Lf(Attr("FACE=DOWN")) + kFaxLines + kEnter},
        {"FaceUp", Fax(P "EjectOptionsListTicket=3"),
         kHead + c + Lf(Attr("FACE=UP")) + kFaxLines + kEnter},
        {"FaceUpReverse", Fax(P "EjectOptionsListTicket=5"),
         kHead + c + Lf(Attr("FACE=UP_REVERSE")) + kFaxLines + kEnter},

        // Slash-decimal values and Shift_JIS text.
        {"SlashDecimalValue",
         Fax(P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
               "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=/65/39/49 " P
               "JBAUserPasswordTextEditTicket=/80/65/83/83"),
         Header("", CrLf(Attr("JOAU=A'1")) + CrLf(Attr("JOEP=PASS")) + CrLf(Attr("DAID=")))},
        {"ShiftJISText",
         Fax(P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey=山田 " P
               "DocumentNameTypeTicketKey=2 " P "DocumentNameTicketKey=見積書"),
         Header(Lf("HOLD=PROOF") + CrLf("USERNAME=\"\x8e\x52\x93\x63\"") +
                CrLf("JOBNAME=\"\x8c\xa9\x90\xcf\x8f\x91\""))},
    };
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Filter, StreamCases, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Fax rows ----------------------------------------------------------------

struct FaxCase {
    const char *name;
    std::string options; // fax keys; the rest of the ticket names one recipient
    std::string lines;   // the fax rows before the recipient line
};

void PrintTo(const FaxCase &c, std::ostream *os) {
    *os << c.name;
}

class FaxCases : public JobStream, public ::testing::WithParamInterface<FaxCase> {};

// Only the fax keys of the case are given, plus one recipient, so each row in the expectation
// comes from a key of the case.
TEST_P(FaxCases, FaxRowsAreByteForByte) {
    // Without a recipient count the job is refused, so every case adds one.
    std::string options =
        GetParam().options +
        " " P "DFRecipientListCountTicket=1 " P "DFRecipientListItemKeyTicket0=" + kItem;
    ExpectStream(Run(options),
                 kHead + ClientLines() + GetParam().lines + CrLf(Attr(kItem)) + kIext + kEnter);
}

// With no module key, both FCRD values and both IPFK values are written, as ModuleAbsent expects.
const std::string kNoModule = CrLf(Attr("FCRD=1")) + CrLf(Attr("FCRD=3")) + CrLf(Attr("OLEK=1")) +
                              CrLf(Attr("IPFK=1")) + CrLf(Attr("IPFK=2"));
// OLEK=1 unless the outside extension kit is installed.
std::string Module(const std::string &fcrd, const std::string &ipfk) {
    return CrLf(Attr("FCRD=" + fcrd)) + CrLf(Attr("OLEK=1")) + CrLf(Attr("IPFK=" + ipfk));
}

// Module 0 to 4 map to FCRD/IPFK pairs, resolution 1 to 4 to 200, 200, 400 and 600 dpi, and report
// 1 to 3 to ON, ONERROR and OFF; with the send header on TXHE comes before PAPER, with it off
// after.
INSTANTIATE_TEST_SUITE_P(
    Filter, FaxCases,
    ::testing::Values(
        FaxCase{"ModuleAbsent", "", kNoModule},
        FaxCase{"ModuleNone", P "DeviceOptionFaxModuleTypePopupListTicket=0", Module("1", "1")},
        FaxCase{"ModulePCC", P "DeviceOptionFaxModuleTypePopupListTicket=1", Module("2", "1")},
        FaxCase{"ModuleFaxMini", P "DeviceOptionFaxModuleTypePopupListTicket=2", Module("3", "1")},
        FaxCase{"ModuleSIPFax", P "DeviceOptionFaxModuleTypePopupListTicket=3", Module("1", "2")},
        FaxCase{"ModuleSIPAndMini", P "DeviceOptionFaxModuleTypePopupListTicket=4",
                Module("3", "2")},
        FaxCase{"OutsideExtensionInstalled",
                P "DeviceOptionFaxModuleTypePopupListTicket=0 " P
                  "DeviceOptionOutsideExtensionKitPopupListTicket=1",
                CrLf(Attr("FCRD=1")) + CrLf(Attr("OLEK=2")) + CrLf(Attr("IPFK=1"))},
        FaxCase{"ResolutionNormal", P "DFFaxResolutionPopupListTicket=1", kNoModule + kNormal},
        FaxCase{"ResolutionFine", P "DFFaxResolutionPopupListTicket=2",
                kNoModule + CrLf("RESOLUTION=200") + CrLf(Attr("FARE=FINE"))},
        FaxCase{"ResolutionSuperFine", P "DFFaxResolutionPopupListTicket=3",
                kNoModule + CrLf("RESOLUTION=400") + CrLf(Attr("FARE=SUPERFINE"))},
        FaxCase{"ResolutionUltraFine", P "DFFaxResolutionPopupListTicket=4",
                kNoModule + CrLf("RESOLUTION=600") + CrLf(Attr("FARE=ULTRAFINE"))},
        FaxCase{"ReportOn", P "DFTransmissionReportPopupListTicket=1",
                kNoModule + CrLf(Attr("TRRE=ON"))},
        FaxCase{"ReportOnError", P "DFTransmissionReportPopupListTicket=2",
                kNoModule + CrLf(Attr("TRRE=ONERROR"))},
        FaxCase{"ReportOff", P "DFTransmissionReportPopupListTicket=3",
                kNoModule + CrLf(Attr("TRRE=OFF"))},
        FaxCase{"SendHeaderOnWithPaper",
                P "DFaxSendHeaderTicket=1 " P "DFRecipientPaperSizeTicket=LETTER",
                kNoModule + CrLf(Attr("TXHE=ON")) + CrLf("PAPER=LETTER")},
        FaxCase{"SendHeaderOffWithPaper",
                P "DFaxSendHeaderTicket=0 " P "DFRecipientPaperSizeTicket=JISB4",
                kNoModule + CrLf("PAPER=JISB4") + CrLf(Attr("TXHE=OFF"))},
        FaxCase{"SendHeaderOnWithoutPaper", P "DFaxSendHeaderTicket=1",
                kNoModule + CrLf(Attr("TXHE=ON"))},
        FaxCase{"SendHeaderOffWithoutPaper", P "DFaxSendHeaderTicket=0",
                kNoModule + CrLf(Attr("TXHE=OFF"))},
        FaxCase{"DelayedSend",
                P "DFDelaySendKeyTicket=2026:12:13:08:30 " P "DFDelaySendDummyKeyTicket=08:30",
                kNoModule + CrLf(Attr("DESE=08:30")) + CrLf(Attr("FATM=2026:12:13:08:30"))}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Recipients ----------------------------------------------------------------

TEST_F(JobStream, ThreeRecipientsInItemOrder) {
    // The second item is a speed dial, stored slash-decimal for its quotes.
    FilterRun run =
        Run(P "DeviceOptionFaxModuleTypePopupListTicket=0 " P "DFRecipientListCountTicket=3 " P
              "DFRecipientListItemKeyTicket0=FAEN=01{20}{30}{}comment " P
              "DFRecipientListItemKeyTicket1=/70/65/69/78/61/39/53/39/123/125/99/111/109/109/101/"
              "110/116 " P "DFRecipientListItemKeyTicket2=SFEN=fax@example.com{22}{30}{}comment");
    // The rows follow the item numbers, and the slash-decimal item is written decoded.
    ExpectStream(run, kHead + ClientLines() + Module("1", "1") +
                          CrLf(Attr("FAEN=01{20}{30}{}comment")) + CrLf(Attr("FAEN='5'{}comment")) +
                          CrLf(Attr("SFEN=fax@example.com{22}{30}{}comment")) + kIext + kEnter);
}

// A counted item that is absent still gives an empty attribute row in its place.
TEST_F(JobStream, MissingItemStillGivesALine) {
    FilterRun run =
        Run(P "DeviceOptionFaxModuleTypePopupListTicket=0 " P "DFRecipientListCountTicket=2 " P
              "DFRecipientListItemKeyTicket1=FAEN=02{20}{30}{}comment");
    ExpectStream(run, kHead + ClientLines() + Module("1", "1") + CrLf(Attr("")) +
                          CrLf(Attr("FAEN=02{20}{30}{}comment")) + kIext + kEnter);
}

// Far more recipients than 600 are cut to 600: the one real row and 599 empty ones, with a warning
// on stderr.
TEST_F(JobStream, RecipientLinesAreBoundedBy600) {
    // A count far beyond the device's 600 addresses reserves nothing for it.
    FilterRun run =
        Run(P "DFRecipientListCountTicket=2000000000 " P "DFRecipientListItemKeyTicket0=FAEN=1");
    EXPECT_EQ(run.status, 0);
    size_t lines = 0;
    // pos++ moves past each match so the next search finds the following one.
    for (size_t pos = 0; (pos = run.out.find("JOBATTR=\"@FAEN=1\"\r\n", pos)) != std::string::npos;
         pos++)
        lines++;
    size_t empty = 0;
    for (size_t pos = 0; (pos = run.out.find("JOBATTR=\"@\"\r\n", pos)) != std::string::npos; pos++)
        empty++;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(empty, 599u);
    EXPECT_NE(run.err.find("WARNING: 2000000000 fax recipients; only the first 600 are sent."),
              std::string::npos);
}

// Neither a missing count nor a count of 0 sends anything: status 255 and empty stdout.
TEST_F(JobStream, NoRecipientRefusesTheJob) {
    // The ticket up to the count key, which drops the count and the item after it.
    const std::string noCount =
        kFaxTicket.substr(0, kFaxTicket.find(P "DFRecipientListCountTicket"));
    const std::string zero =
        P "DFRecipientListCountTicket=0 " P "DFRecipientListItemKeyTicket0=FAEN=1";
    for (const std::string &options : {noCount, zero}) {
        FilterRun run = Run(options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("ERROR:<Please enter a fax number.>\n"), std::string::npos)
            << run.err;
    }
}

// ---- Job flow --------------------------------------------------------------------

TEST_F(JobStream, JobSheetEndsAtOnceWithNothing) {
    // A job sheet ends the filter at once with status 0 and nothing written, after it reports the
    // file type.
    FilterCall call = Call(kFaxTicket);
    call.env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path(), "CUPS_FILETYPE=job-sheet"};
    FilterRun run = RunFilter(call);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the file type being printed is:job-sheet\n"), std::string::npos);
}

// Without CUPS_FILETYPE the type is reported empty and the job goes on as usual.
TEST_F(JobStream, FileTypeUnsetStillReported) {
    FilterCall call = Call(kFaxTicket);
    call.env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path()};
    FilterRun run = RunFilter(call);
    ExpectStream(run, Header(""));
    EXPECT_NE(run.err.find("the file type being printed is:\n"), std::string::npos);
}

// With nobody reading stdout, the filter exits with 1.
TEST_F(JobStream, BrokenPipeExitsWithOne) {
    FilterCall call = Call(kFaxTicket);
    call.closedStdout = true;
    EXPECT_EQ(RunFilter(call).status, 1);
}

// A SIGTERM pending from the start still leaves a whole header and the trailer, with status 0.
TEST_F(JobStream, TerminationSignalKeepsHeaderAndTrailer) {
    FilterCall call = Call(kFaxTicket);
    call.pendingTerm = true;
    FilterRun run = RunFilter(call);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with(Header(""))) << run.out;
    EXPECT_TRUE(run.out.ends_with(kTrailer));
}

// Six arguments are accepted and the pages come from stdin; three are refused with status 1.
TEST_F(JobStream, WrongArgumentCountIsRefused) {
    FilterCall call = Call(kFaxTicket);
    call.rasterFile = "";
    FilterRun ok = RunFilter(call); // six arguments: pages from stdin
    EXPECT_EQ(ok.status, 0);
    pid_t pid = fork();
    if (pid == 0) {
        // argv[0] plus two arguments, fewer than CUPS ever passes.
        execl(FilterPath().c_str(), "job_filter", "1", "user", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// In user mode with the login name chosen, LUNA becomes UnknownUser for a blank or empty user,
// while JOAU takes the login name as given, cut to 32 bytes.
TEST_F(JobStream, UserNamesInTheHeader) {
    const std::string ticket = kFaxTicket + " " P "JBAManageTypeListTicketKey=2 " P
                                            "JBAUserSettingRadioBtnTicket=1 " P
                                            "JBAUserIDListCtrlTicket=1";
    struct {
        std::string user, luna, joau;
    } cases[] = {
        {"   ", "UnknownUser", "   "}, // the login name is taken before validation
        {"", "UnknownUser", ""},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789",
         "abcdefghijklmnopqrstuvwxyz012345"}, // the accounting login name is its first 32 bytes
    };
    for (const auto &c : cases) {
        FilterCall call = Call(ticket);
        call.user = c.user;
        FilterRun run = RunFilter(call);
        // An empty login name gives no JOAU row at all.
        std::string user = (c.joau.empty() ? "" : CrLf(Attr("JOAU=" + c.joau))) +
                           CrLf(Attr("JOEP=")) + CrLf(Attr("DAID="));
        ExpectStream(run, Header("", user, ClientLines(c.luna)));
    }
}

// ---- Host identity ---------------------------------------------------------------

struct HostCase {
    const char *name;
    std::string hostName;
    std::string hosts;
    std::string cnam, hoad;
};

void PrintTo(const HostCase &c, std::ostream *os) {
    *os << c.name;
}

class HostCases : public JobStream, public ::testing::WithParamInterface<HostCase> {};

// Needs its own host name and hosts file, which only a namespace gives.
TEST_P(HostCases, ClientLines) {
    if (!CanUseNamespaces())
        GTEST_SKIP() << "needs a host name and hosts file of its own (user and mount namespaces)";
    // Replaces the hosts file that Call() binds over /etc/hosts.
    dir.write("hosts", GetParam().hosts);
    FilterCall call = Call(kFaxTicket);
    call.hostName = GetParam().hostName;
    FilterRun run = RunFilter(call);
    std::string client = Lf(Attr("CNAM=" + GetParam().cnam)) + Lf(Attr("LUNA=tanaka")) +
                         (GetParam().hoad.empty() ? "" : Lf(Attr("HOAD=" + GetParam().hoad))) +
                         Lf(Attr("NLPP=1"));
    ExpectStream(run, Header("", "", client));
}

INSTANTIATE_TEST_SUITE_P(
    Filter, HostCases,
    ::testing::Values(
        HostCase{"LoopbackSkipped", "h", "127.0.0.1 h\n10.0.0.5 h\n", "h", "I0A000005"},
        HostCase{"IPv6Only", "h6", "2001:DB8::1 h6\n", "h6", "620010db8000000000000000000000001"},
        HostCase{"OnlyLoopbackAndLinkLocal", "h", "127.0.0.1 h\nfe80::1 h\n", "h", ""},
        HostCase{"NotResolvable", "nowhere", "127.0.0.1 localhost\n", "nowhere", ""},
        HostCase{"NameOf40Characters", "abcdefghij-abcdefghij-abcdefghij-abcdefg",
                 "192.168.1.10 abcdefghij-abcdefghij-abcdefghij-abcdefg\n",
                 "abcdefghij-abcdefghij-abcdefghij", "IC0A8010A"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Special page and job copy -----------------------------------------------------

// The name of the user running the test, who owns the files it makes.
std::string OwnUser() {
    // The user of the effective uid; empty when there is no passwd entry.
    const struct passwd *pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

// A command file in the spool folder owned by the job's user is written before the header and
// removed.
TEST_F(JobStream, SpecialPageFromTheSpoolFolderGoesFirstAndIsDeleted) {
    const std::string commands = "\x1b%-12345X@PJL COMMENT special\r\n";
    dir.write("spool/sp.cmd", commands);
    // The path begins with "/", so it is passed slash-decimal as the panels store it.
    FilterCall call = Call(
        kFaxTicket + " " P "VPIFCommandFileNameTicket=" + SlashDecimal(dir.file("spool/sp.cmd")));
    // The job's user must own the file for it to be taken.
    call.user = OwnUser();
    FilterRun run = RunFilter(call);
    EXPECT_TRUE(run.out.starts_with(commands + kHead)) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("spool/sp.cmd")));
}

TEST_F(JobStream, SpecialPageOfAnotherUserIsSkippedAndKept) {
    // The spool folder is shared: a job names a file, but takes it only when its own user made
    // it, and never through a second name (a hard link) of it.
    dir.write("spool/theirs.cmd", "@PJL COMMENT theirs\r\n");
    dir.write("spool/mine.cmd", "@PJL COMMENT mine\r\n");
    // A second hard link makes the file reachable by two names; the third case shows that even its
    // owner's job skips it.
    std::filesystem::create_hard_link(dir.file("spool/mine.cmd"), dir.file("spool/again.cmd"));
    struct Case {
        const char *file;
        std::string user;
    } cases[] = {
        {"theirs.cmd", "nobody"}, {"theirs.cmd", "no-such-user"}, {"again.cmd", OwnUser()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + c.user);
        FilterCall call = Call(kFaxTicket + " " P "VPIFCommandFileNameTicket=" +
                               SlashDecimal(dir.file(std::string("spool/") + c.file)));
        call.user = c.user;
        FilterRun run = RunFilter(call);
        EXPECT_EQ(run.out.find("@PJL COMMENT"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("DEBUG: Special page command file skipped"), std::string::npos)
            << run.err;
        // A skipped file stays where it is.
        EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("spool/") + c.file)));
    }
}

TEST_F(JobStream, SpecialPageElsewhereIsSkippedAndKept) {
    dir.write("outside.cmd", "@PJL COMMENT outside\r\n");
    dir.write("spool/target.cmd", "@PJL COMMENT target\r\n");
    std::filesystem::create_symlink(dir.file("spool/target.cmd"), dir.file("spool/link.cmd"));
    std::filesystem::create_directory(dir.file("spool/sub"));
    // A file outside the spool folder, a symlink inside it, a ".." path, a directory, a relative
    // name and a missing file are all skipped and the job goes on.
    for (const std::string &path :
         {dir.file("outside.cmd"), dir.file("spool/link.cmd"), dir.file("spool/../outside.cmd"),
          dir.file("spool/sub"), std::string("sp.cmd"), dir.file("spool/missing.cmd")}) {
        FilterRun run = Run(kFaxTicket + " " P "VPIFCommandFileNameTicket=" + SlashDecimal(path));
        ExpectStream(run, Header(""));
        // The skip message names the path it passed over.
        EXPECT_NE(run.err.find("DEBUG: Special page command file skipped: " + path),
                  std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("outside.cmd")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("spool/target.cmd")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("spool/link.cmd")));
}

// A path holding a line break followed by a scheduler keyword.
TEST_F(JobStream, SpecialPagePathCannotAddSchedulerLines) {
    // cupsd acts on filter lines such as "PPD:" (it rewrites the printer's PPD).
    const std::string path = dir.file("x\nPPD: *DefaultPageSize: Letter");
    FilterRun run = Run(kFaxTicket + " " P "VPIFCommandFileNameTicket=" + SlashDecimal(path));
    ExpectStream(run, Header(""));
    EXPECT_EQ(run.err.find("\nPPD:"), std::string::npos) << run.err;
    // A name that is not printable is not echoed, so no stderr line can begin with "PPD:".
    EXPECT_NE(run.err.find("DEBUG: Special page command file skipped: (name not printable)\n"),
              std::string::npos)
        << run.err;
}

// The file names in the copies folder, in directory order.
std::vector<std::string> Copies(const TempDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.file("copies")))
        names.push_back(entry.path().filename().string());
    return names;
}

// With the flag file present, one copy vl<14-digit time>.job (2 + 14 + 4 = 20 characters) holds
// the header and trailer, without the pages, readable by its owner alone.
TEST_F(JobStream, JobCopyHoldsHeaderAndTrailerForItsOwnerOnly) {
    dir.write("vljobcopy", "");
    FilterRun run = Run(kFaxTicket);
    ExpectStream(run, Header(""));
    std::vector<std::string> copies = Copies(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].starts_with("vl") && copies[0].ends_with(".job") &&
                copies[0].size() == 20)
        << copies[0];
    std::string path = dir.file("copies/" + copies[0]);
    EXPECT_EQ(ReadFile(path), Header("") + kTrailer);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 07777 keeps the setuid, setgid and sticky bits in the check as well.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Symlinks under every name the copy could take must be left alone, and the file they point to
// unchanged.
TEST_F(JobStream, JobCopyNeverWritesThroughAnExistingName) {
    dir.write("vljobcopy", "");
    dir.write("victim", "keep");
    // Every name this job could take (this second and the next) is already a link.
    for (int ahead = 0; ahead < 3; ahead++) {
        char stamp[32];
        time_t when = time(nullptr) + ahead;
        struct tm local;
        // The same year-to-second local-time stamp the copy names use.
        strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", localtime_r(&when, &local));
        std::filesystem::create_symlink(dir.file("victim"),
                                        dir.file(std::string("copies/vl") + stamp + ".job"));
    }
    FilterRun run = Run(kFaxTicket);
    ExpectStream(run, Header(""));
    EXPECT_EQ(ReadFile(dir.file("victim")), "keep");
}

TEST_F(JobStream, NoFlagFileNoCopy) {
    ExpectStream(Run(kFaxTicket), Header(""));
    EXPECT_TRUE(Copies(dir).empty());
}

// ---- Rows that cannot be sent --------------------------------------------------------

TEST_F(JobStream, OverlongRowIsLeftOutAndReported) {
    // The JOEP row is 27 bytes around its value: 200 bytes give 227, within the 229 a row may
    // have, and 210 give 237.
    const std::string password(200, 'p'), longer(210, 'q');
    FilterRun run = Run(kFaxTicket +
                        " " P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
                        "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=u1 " P
                        "JBAUserPasswordTextEditTicket=" +
                        longer);
    // 210 bytes of password make a 237-byte row: refused whole, never cut.
    ExpectStream(run, Header("", CrLf(Attr("JOAU=u1")) + CrLf(Attr("DAID="))));
    // The error shows the row's format, not its value.
    EXPECT_NE(run.err.find("ERROR: Job attribute left out (too long or not printable): "
                           "@PJL SET JOBATTR=\"@JOEP=%s\""),
              std::string::npos)
        << run.err;
    // The password itself must not appear in the log.
    EXPECT_EQ(run.err.find(longer), std::string::npos) << "the secret must not reach the log";

    run = Run(kFaxTicket +
              " " P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
              "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=u1 " P
              "JBAUserPasswordTextEditTicket=" +
              password);
    ExpectStream(run, Header("", CrLf(Attr("JOAU=u1")) + CrLf(Attr("JOEP=" + password)) +
                                     CrLf(Attr("DAID="))));
}

// Every value written inside the header's quotes, or as a recipient item,
// that would leave its place refuses the job before anything is written; the
// job's user and title, which any client sets, lose the character instead.
TEST_F(JobStream, ValuesThatWouldLeaveTheirPlace) {
    // user chooses an entered accounting ID; the last case cuts its trailing "2 " and adds "1",
    // choosing the login name instead.
    const std::string user = P "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
                               "JBAUserIDListCtrlTicket=2 ";
    const std::string input = P "JBAManageTypeListTicketKey=2 " P "JBAUserInputRadioBtnTicket=1 " P
                                "JBAInputAuthRadioBtnTicketKey=1 ";
    const std::string secure = P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey=sato " P
                                 "DocumentNameTypeTicketKey=";
    // The refusal line names the format of the row the value would go into.
    auto attribute = [](const std::string &row) {
        return "ERROR: A value of the job attribute " + row +
               " holds a quote or a control character. Nothing was sent.\n";
    };
    // Items are counted from 1 in the message, so item 0 is recipient 1.
    const std::string item1 =
        "ERROR: Fax recipient 1 holds a quote or a control character. Nothing was sent.\n";
    struct Case {
        const char *name;
        std::string options, user, title;
        std::string refusal; // the ERROR line; empty: the job goes on with `header`
        std::string header;
    } cases[] = {
        {"print type user ID",
         P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey='u\" HOLD=OFF x=\"'", "", "",
         attribute("@PJL SET USERNAME=\"%s\"")},
        {"document name", secure + "2 " P "DocumentNameTicketKey='ti\"tle y'", "", "",
         attribute("@PJL SET JOBNAME=\"%s\"")},
        {"delayed print time", P "PrintTypeTicketKey=4 " P "DelayPrintTicketKey='22\":30'", "", "",
         attribute("@PJL SET JOBATTR=\"@PRTM=%s\"")},
        {"accounting user ID", user + P "JBAUserIDTextEditTicket='u\"1'", "", "",
         attribute("@PJL SET JOBATTR=\"@JOAU=%s\"")},
        {"accounting domain",
         user + P "JBAUserIDTextEditTicket=u1 " P "JBADomainNameTextEditTicket='corp\" x'", "", "",
         attribute("@PJL SET JOBATTR=\"@JOAD=%s\"")},
        {"accounting ID",
         user + P "JBAUserIDTextEditTicket=u1 " P "JBAAccountIDTextEditTicket='a\"7'", "", "",
         attribute("@PJL SET JOBATTR=\"@DAID=%s\"")},
        // "u" CR LF "@PJL X" in slash-decimal form.
        {"line end in the job-time user ID",
         input + P "JBAInputUserIDTextEditTicket=/117/13/10/64/80/74/76/32/88", "", "",
         attribute("@PJL SET JOBATTR=\"@JOAU=%s\"")},
        {"space in the mailbox number (no quotes around it)",
         P "PrintTypeTicketKey=5 " P "PrintTypeMBNTicketKey='12 HOLD=OFF'", "", "",
         attribute("@PJL SET BOXNUMBER=%s")},
        {"space in the paper name", P "DFRecipientPaperSizeTicket='A4 X=1'", "", "",
         attribute("@PJL SET PAPER=%s")},
        {"quote in a recipient item", Item("'FAEN=12\"34{20}{30}{}comment'"), "", "", item1},
        {"line end in a recipient item", Item("/70/13/10/64"), "", "", item1},

        {"quote and control character in the title",
         secure + "1 " P "PrintTypeProductTypeTicketKey=3", "", "ti\"tle\x01 y", "",
         Header(Lf("HOLD=PROOF") + CrLf("USERNAME=\"sato\"") + CrLf("JOBNAME=\"title y\""))},
        {"quote and control character in the user", user.substr(0, user.size() - 2) + "1",
         "ta\"na\tka", "", "",
         Header("", CrLf(Attr("JOAU=tanaka")) + CrLf(Attr("JOEP=")) + CrLf(Attr("DAID=")))},
    };
    // A case with a refusal expects status 255 and empty stdout; one without expects the given
    // header.
    for (const Case &c : cases) {
        FilterCall call = Call(kFaxTicket + " " + c.options);
        // Empty user and title keep the defaults of Call().
        if (!c.user.empty())
            call.user = c.user;
        if (!c.title.empty())
            call.title = c.title;
        FilterRun run = RunFilter(call);
        if (c.refusal.empty()) {
            ExpectStream(run, c.header);
            continue;
        }
        EXPECT_EQ(run.status, 255) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << c.name << "\n" << run.err;
    }
}

// ---- Sealed values ----------------------------------------------------------------

// The options with every sealed key's value sealed to the key pair in `machine`.
std::string Sealed(const std::string &options, const std::string &machine) {
    // The key pair is made or read under machine, named through VL_SYSTEM_PREFERENCES_DIR for this
    // scope.
    vl::test::ScopedEnv folder("VL_SYSTEM_PREFERENCES_DIR", machine);
    std::string error;
    EXPECT_TRUE(vl::EnsureSealKeyPair(&error)) << error;
    std::string publicKey = vl::ReadSealPublicKey(&error).value_or("");
    cups_option_t *list = nullptr;
    // cupsParseOptions splits the string into names and values; each value is written back
    // single-quoted.
    int count = cupsParseOptions(options.c_str(), 0, &list);
    std::string sealed;
    for (int i = 0; i < count; i++) {
        std::string value = list[i].value;
        // Only the keys IsSealedKey names are sealed; a failed seal leaves the value empty.
        if (vl::ticket::IsSealedKey(list[i].name))
            value = vl::SealValue(publicKey, value).value_or("");
        sealed += std::string(list[i].name) + "='" + value + "' ";
    }
    cupsFreeOptions(count, list);
    return sealed;
}

TEST_F(JobStream, SealedValuesAreOpenedAndTheStreamIsTheSame) {
    // Making the key pair needs root and the key group, so other machines skip.
    if (geteuid() != 0 || !getgrnam(vl::kSealKeyGroup))
        GTEST_SKIP() << "making the key pair needs root and the group " << vl::kSealKeyGroup;
    // Every secret key of the ticket and a recipient item.
    const std::string clear =
        Fax(P "PrintTypeTicketKey=2 " P "PrintTypeUserNameTicketKey=sato " P
              "PrintTypePasswordTicketKey=1234 " P "PrintTypeMBNPasswordTicketKey=55 " P
              "JBAManageTypeListTicketKey=2 " P "JBAUserSettingRadioBtnTicket=1 " P
              "JBAUserIDListCtrlTicket=2 " P "JBAUserIDTextEditTicket=u1 " P
              "JBAUserPasswordTextEditTicket=p1 " P "JBAStorageIDTextEditTicket=st " P
              "JBAStoragePasswordTextEditTicket=sp " P "JBAInputStoragePasswordTextEditTicket=x " P
              "JBAInputUserPasswordTextEditTicket=y " P "JBAAdminUserPasswordTextEditTicket=z " P
              "JBAAdminStoragePasswordTextEditTicket=w");
    const std::string sealed = Sealed(clear, dir.path());
    // None of the secrets, nor the recipient item, may stay readable after sealing.
    for (const char *secret : {"1234", "=p1", "=sp", kItem.c_str()})
        EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;
    FilterRun plain = Run(clear), opened = Run(sealed);
    EXPECT_EQ(opened.status, 0) << opened.err;
    // The header (the document's own ID differs run to run).
    EXPECT_EQ(opened.out.substr(0, opened.out.find(kEnter)),
              plain.out.substr(0, plain.out.find(kEnter)));
    EXPECT_NE(opened.out.find("HOLDENCRYPTKEY=\"1234\""), std::string::npos);

    // Altered, sealed for another machine, or no key to open it: refused, nothing sent.
    std::string altered = sealed;
    // "vlsealed:" is 9 characters, so this picks a character 11 places into the sealed text; A and
    // B swap so it always changes.
    size_t at = altered.find("vlsealed:") + 20;
    altered[at] = altered[at] == 'A' ? 'B' : 'A';
    TempDir other;
    const std::string unopened = " does not open with this machine's key (sealed for another "
                                 "machine, or altered). Nothing was sent.";
    struct {
        std::string options, message;
    } refused[] = {
        {altered, "ERROR: The sealed value of DFRecipientListItemKeyTicket0" + unopened},
        {Sealed(clear, other.path()), unopened},
    };
    for (const auto &c : refused) {
        FilterRun run = Run(c.options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Without the private key file nothing sealed can be opened, and the job is refused.
    std::filesystem::remove(dir.file("ticket-seal.key"));
    FilterRun run = Run(sealed);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ERROR: The job's sealed values cannot be opened: cannot read the "
                           "sealing key " +
                           dir.file("ticket-seal.key")),
              std::string::npos)
        << run.err;
}

// ---- Hostile ticket values ---------------------------------------------------------
// Run under the sanitizers like every test: none of these may crash or touch
// memory it should not, and each still gives a well-defined stream.

struct HostileCase {
    const char *name;
    std::string options;
    std::string header; // empty: the job is refused (no recipient)
    std::string user;   // the job's user when not the usual one
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.name;
}

class HostileCases : public JobStream, public ::testing::WithParamInterface<HostileCase> {};

// Sanitizer reports on stderr would show a crash or undefined behaviour even when the stream looks
// right.
TEST_P(HostileCases, NoCrashAndAWellDefinedStream) {
    FilterCall call = Call(GetParam().options);
    if (!GetParam().user.empty())
        call.user = GetParam().user;
    FilterRun run = RunFilter(call);
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    if (GetParam().header.empty()) {
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
    } else {
        ExpectStream(run, GetParam().header);
    }
}

// The usual fax lines around other module and recipient lines.
std::string FaxLinesWith(const std::string &recipients,
                         const std::string &module = kFaxModuleLines) {
    // The usual fax rows with other recipient rows and, if given, other module rows.
    return module + kNormal + CrLf(Attr("TRRE=ONERROR")) + CrLf(Attr("TXHE=ON")) +
           CrLf("PAPER=A4") + recipients + kIext;
}
std::string Repeat(const std::string &text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; i++)
        out += text;
    return out;
}

// Items are fitted to 512 bytes after slash-decimal decoding; odd slash forms give empty items,
// except that "/65abc/66" gives "AB" and a zero ends "/70/0/71" after "F"; bad or cut UTF-8
// empties an item, and format directives stay plain text.
std::vector<HostileCase> HostileValues() {
    // The client rows for the usual user and host, shared by most cases.
    const std::string c = ClientLines();
    const std::string luna = Lf(Attr("LUNA=tanaka"));
    // The client rows without LUNA: a 300-byte job user makes that row too long, so it is left
    // out.
    const std::string clientWithoutUser =
        c.substr(0, c.find(luna)) + c.substr(c.find(luna) + luna.size());
    return {
        // Items: 512 bytes at most, decoded before they are fitted.
        {"VeryLongItemIsCutToItsField", kFaxTicket + Item(std::string(100000, 'x')),
         kHead + c + FaxLinesWith(CrLf(Attr(std::string(512, 'x')))) + kEnter},
        {"LongSlashDecimalItemDecodesWhole", kFaxTicket + Item(Repeat("/65", 3000)),
         kHead + c + FaxLinesWith(CrLf(Attr(std::string(512, 'A')))) + kEnter},
        {"SlashFormsWithOddNumbers",
         kFaxTicket + " " P "DFRecipientListCountTicket=6" + Item("/", 0) + Item("//////", 1) +
             Item("/-1/65", 2) + Item("/99999999999999999999999/65", 3) + Item("/65abc/66", 4) +
             Item("/70/0/71", 5),
         kHead + c +
             FaxLinesWith(CrLf(Attr("")) + CrLf(Attr("")) + CrLf(Attr("")) + CrLf(Attr("")) +
                          CrLf(Attr("AB")) + CrLf(Attr("F"))) +
             kEnter},
        {"InvalidUTF8ItemIsEmpty", kFaxTicket + Item("FAEN=1\xff\xfe"),
         kHead + c + FaxLinesWith(CrLf(Attr(""))) + kEnter},
        {"TruncatedUTF8ItemIsEmpty", kFaxTicket + Item("FAEN=1\xe3\x81"),
         kHead + c + FaxLinesWith(CrLf(Attr(""))) + kEnter},
        {"FormatDirectivesInItemAreText", kFaxTicket + Item("%s%n%x%%%c"),
         kHead + c + FaxLinesWith(CrLf(Attr("%s%n%x%%%c"))) + kEnter},

        // Counts and other integers beyond the int range are clamped.
        {"CountFarBelowZero", kFaxTicket + " " P "DFRecipientListCountTicket=-99999999999999999999",
         ""},
        {"CountWithoutDigits", kFaxTicket + " " P "DFRecipientListCountTicket=many", ""},
        {"IntegersBeyondTheIntRange",
         kFaxTicket + " " P "PrintTypeTicketKey=99999999999999999999 " P
                      "PrintTypeUserNameTicketKey=sato " P
                      "DeviceOptionFaxModuleTypePopupListTicket=-99999999999999999999",
         kHead + CrLf("USERNAME=\"sato\"") + c +
             FaxLinesWith(CrLf(Attr(kItem)), CrLf(Attr("FCRD=1")) + CrLf(Attr("FCRD=3")) +
                                                 CrLf(Attr("OLEK=1")) + CrLf(Attr("IPFK=1")) +
                                                 CrLf(Attr("IPFK=2"))) +
             kEnter},
        {"LayoutFarOutOfRange",
         kFaxTicket + " com.apple.print.PrintSettings.PMLayoutRows..n.=-2147483648 "
                      "com.apple.print.PrintSettings.PMLayoutColumns..n.=2147483647",
         Header("")},
        {"VeryLongNumberUpIsCutToItsField", kFaxTicket + " number-up=" + std::string(100000, '9'),
         Header("", "", ClientLines("tanaka", "N99999999"))},

        // Texts: cut to their fields; names that do not convert fall back.
        {"VeryLongUserNameIsCutToItsField",
         kFaxTicket + " " P "PrintTypeTicketKey=3 " P "PrintTypeUserNameTicketKey=" +
             std::string(100000, 'u'),
         Header(Lf("HOLD=PROOF") + CrLf("USERNAME=\"" + std::string(24, 'u') + "\""))},
        {"InvalidUTF8JobUser", kFaxTicket, Header("", "", ClientLines("UnknownUser")), "ab\xff"},
        // 300 bytes of name (254 kept) make a LUNA row longer than a row may be: left out.
        {"VeryLongJobUser", kFaxTicket, kHead + clientWithoutUser + kFaxLines + kEnter,
         std::string(300, 'u')},
    };
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Filter, HostileCases, ::testing::ValuesIn(HostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

// With LANG Japanese, the recipient warning comes from the Japanese message table.
TEST_F(JobStream, MessagesFollowTheJobLanguage) {
    // A count of 601 is enough for the warning; the filter still sends only 600.
    FilterCall call = Call(P "DFRecipientListCountTicket=601");
    call.env.push_back("LANG=ja_JP.UTF-8");
    FilterRun run = RunFilter(call);
    EXPECT_NE(
        run.err.find("WARNING: ファクス宛先が 601 件あります。最初の 600 件だけを送信します。"),
        std::string::npos)
        << run.err;
}

} // namespace

// ---- Standard fax options ----------------------------------------------------------

// The recipient lines of a device stream, in order.
std::vector<std::string> RecipientLines(const std::string &out) {
    // The FAEN and SFEN attribute values of a stream, in the order they appear.
    std::vector<std::string> lines;
    for (size_t pos = 0; (pos = out.find("JOBATTR=\"@", pos)) != std::string::npos; pos++) {
        // pos + 10 skips JOBATTR="@; the value runs to the next quote.
        std::string value = out.substr(pos + 10, out.find('"', pos + 10) - pos - 10);
        if (value.starts_with("FAEN=") || value.starts_with("SFEN="))
            lines.push_back(value);
    }
    return lines;
}

// The phone option becomes one item; the prefix goes first, spaces, brackets, hyphens and dots are
// removed, and "+" stays, so "(0)" and "03[12] 34.56" give 003123456. The ticket's own recipients
// win over phone.
TEST_F(JobStream, PhoneOptionIsOneRecipient) {
    struct Case {
        std::string options, line;
    } cases[] = {
        {"phone=0312345678", "FAEN=0312345678{20}{30}{}comment"},
        {"phone=0312345678 faxPrefix=9", "FAEN=90312345678{20}{30}{}comment"},
        // Dialled as typed numbers are: no grouping signs, letters refused.
        {"phone='+44 (20) 7946-0000' faxPrefix=", "FAEN=+442079460000{20}{30}{}comment"},
        {"phone='03[12] 34.56' faxPrefix='(0)'", "FAEN=003123456{20}{30}{}comment"},
        // The ticket's own recipients win over the standard option.
        {"phone=0312345678 " P "DFRecipientListCountTicket=1 " P
         "DFRecipientListItemKeyTicket0=FAEN=01{20}{30}{}comment",
         "FAEN=01{20}{30}{}comment"},
    };
    for (const Case &c : cases) {
        FilterRun run = Run(c.options);
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(RecipientLines(run.out), std::vector<std::string>{c.line}) << c.options;
    }
}

TEST_F(JobStream, PhoneOptionTakesThePaperOfTheJob) {
    // The paper follows PageSize or media (B4 gives JISB4), and the PPD's default gives A4.
    FilterCall call = Call("phone=0312345678 PageSize=Letter");
    EXPECT_NE(RunFilter(call).out.find(CrLf("PAPER=LETTER")), std::string::npos);
    call.env.push_back("PPD=" + SourcePath("ppd/vldirectfax.ppd"));
    call.options = "phone=0312345678";
    EXPECT_NE(RunFilter(call).out.find(CrLf("PAPER=A4")), std::string::npos);
    call.options = "phone=0312345678 media=B4";
    EXPECT_NE(RunFilter(call).out.find(CrLf("PAPER=JISB4")), std::string::npos);
}

// Each bad number or prefix refuses the job: status 255, nothing on stdout, and an error that
// begins as given.
TEST_F(JobStream, BadPhoneOptionSendsNothing) {
    const std::string number = "ERROR: The fax number in the phone option ";
    const std::string prefix = "ERROR: The dialling prefix in the faxPrefix option ";
    struct Case {
        std::string options, message;
    } cases[] = {
        {"phone=", number + "is empty. Nothing was sent."},
        {"phone=" + std::string(101, '1'), number + "is longer than 100 characters."},
        {"phone='( ) -'", number + "is empty."},
        {"phone=12ab", number + "has a letter or no digit"},
        {"phone=*#", number + "has a letter or no digit"},
        {"phone='1\"}{2'", number + "has a character"},
        {"phone=12 faxPrefix=9{5", prefix + "has a character a fax number cannot have."},
        {"phone=12 faxPrefix=" + std::string(101, '9'), prefix + "is longer than 100"},
        {"phone=12 faxPrefix=P", prefix + "has a letter or no digit"},
    };
    for (const Case &c : cases) {
        FilterRun run = Run(c.options);
        EXPECT_EQ(run.status, 255) << c.options;
        EXPECT_EQ(run.out, "") << c.options;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << "\n" << run.err;
    }
}
