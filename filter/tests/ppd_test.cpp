// The driver's PPD: valid for CUPS, and its choices give the raster the
// filter expects (8 bits, one colour, black, chunky, at the fax resolution).
#include <gtest/gtest.h>

#include <cups/ppd.h>
#include <cups/raster.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "filter/host_identity.h"
#include "filter/tests/filter_process.h"

namespace {

// Resolves the driver PPD under the source tree; every test reads this same file, so a change to
// the PPD shows up in all of them.
std::string Ppd() {
    return SourcePath("ppd/vldirectfax.ppd");
}

// Runs a shell command and returns what it writes to standard output, with the exit status from
// pclose in status, or -1 when popen fails. Callers merge standard error, or redirect it to a
// file, within the command itself.
std::string Capture(const std::string &command, int &status) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got;
    // Reads blocks of up to 4096 bytes until fread returns nothing; a null pipe skips the loop, so
    // out stays empty.
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    status = pipe ? pclose(pipe) : -1;
    return out;
}

TEST(DriverPpd, PassesCupsTestPpd) {
    // cupstestppd looks for the *cupsFilter2 program under CUPS's filter
    // folder; give it a root whose filter folder holds the built filter.
    TempDir root;
    std::filesystem::create_directories(root.file("usr/lib/cups/filter"));
    // The link carries the name job_filter, the name these tests expect for the PPD's *cupsFilter2
    // program.
    std::filesystem::create_symlink(FilterPath(), root.file("usr/lib/cups/filter/job_filter"));
    int status = 0;
    // -R makes cupstestppd look under the temporary root instead of the system folders. 2>&1 puts
    // its messages in out, so a failure prints them.
    std::string out = Capture("cupstestppd -R " + root.path() + " " + Ppd() + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // A zero status alone is not enough: the output must also report the file as passing.
    EXPECT_NE(out.find(": PASS"), std::string::npos) << out;
}

// Each case marks a page size and, where given, a fax resolution, then has CUPS build the raster
// header from the PPD's marked choices. Cases without a resolution check that the PPD's default
// gives 200 dpi.
TEST(DriverPpd, ChoicesSetTheRasterFormat) {
    struct {
        const char *resolution, *pageSize;
        unsigned dpi, width, height; // PageSize in points
    } cases[] = {
        {"Normal", "A4", 200, 595, 842},        {"Fine", "Letter", 200, 612, 792},
        {"SuperFine", "Legal", 400, 612, 1008}, {"UltraFine", "B4", 600, 729, 1032},
        {nullptr, "B5", 200, 516, 729},         {nullptr, "Tabloid", 200, 792, 1224},
    };
    ppd_file_t *ppd = ppdOpenFile(Ppd().c_str());
    ASSERT_NE(ppd, nullptr);
    for (const auto &c : cases) {
        // Resets every option to its default before each case, so choices marked for the previous
        // case do not carry over.
        ppdMarkDefaults(ppd);
        cups_option_t *options = nullptr;
        int count = cupsAddOption("PageSize", c.pageSize, 0, &options);
        if (c.resolution)
            count = cupsAddOption("VLFaxResolution", c.resolution, count, &options);
        cupsMarkOptions(ppd, count, options);
        cups_page_header2_t h;
        // With no extra options and no function, the header comes only from the marked PPD
        // choices; a nonzero return fails the test and prints CUPS's error.
        ASSERT_EQ(cupsRasterInterpretPPD(&h, ppd, 0, nullptr, nullptr), 0)
            << cupsRasterErrorString();
        EXPECT_EQ(h.HWResolution[0], c.dpi) << c.pageSize;
        EXPECT_EQ(h.HWResolution[1], c.dpi);
        EXPECT_EQ(h.PageSize[0], c.width);
        EXPECT_EQ(h.PageSize[1], c.height);
        EXPECT_EQ(h.cupsBitsPerColor, 8u);
        EXPECT_EQ(h.cupsBitsPerPixel, 8u);
        EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_K);
        EXPECT_EQ(h.cupsColorOrder, CUPS_ORDER_CHUNKED);
        EXPECT_EQ(h.cupsNumColors, 1u);
        EXPECT_EQ(h.Margins[0], 0u); // the raster covers the whole sheet
        // The width in dots is the width in points times the dpi over 72, rounded to the nearest
        // dot by adding 36: A4 at 200 dpi gives (595 × 200 + 36) / 72 = 1653.
        EXPECT_EQ(h.cupsWidth, (c.width * c.dpi + 36) / 72);
        cupsFreeOptions(count, options);
    }
    ppdClose(ppd);
}

// Runs CUPS's own chain from a text page to raster with this PPD, then checks the first page
// header of the output.
TEST(DriverPpd, CupsRendersBlackRasterAtTheFaxResolution) {
    TempDir dir;
    dir.write("page.txt", "Fax page\n");
    int status = 0;
    // -e uses the PPD's filters, and -m stops the chain at CUPS raster, before the driver's
    // filter. Standard error goes to a file that is shown when the command fails.
    Capture("cupsfilter -p " + Ppd() +
                " -e -m application/vnd.cups-raster "
                "-o VLFaxResolution=SuperFine -o PageSize=Letter " +
                dir.file("page.txt") + " > " + dir.file("page.ras") + " 2>" + dir.file("err.txt"),
            status);
    ASSERT_EQ(status, 0) << ReadFile(dir.file("err.txt"));
    int fd = open(dir.file("page.ras").c_str(), O_RDONLY);
    cups_raster_t *ras = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t h;
    ASSERT_TRUE(cupsRasterReadHeader2(ras, &h));
    EXPECT_EQ(h.HWResolution[0], 400u);
    EXPECT_EQ(h.cupsBitsPerColor, 8u);
    EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_K);
    EXPECT_EQ(h.cupsNumColors, 1u);
    // Letter is 612 by 792 points, so at 400 dpi the page is 612 × 400 / 72 = 3400 dots wide and
    // 792 × 400 / 72 = 4400 high, with no margin taken off.
    EXPECT_EQ(h.cupsWidth, 3400u);
    EXPECT_EQ(h.cupsHeight, 4400u);
    cupsRasterClose(ras);
    close(fd);
}

// Checks the PPD attributes and option lists that other parts of the driver read, so renaming or
// reordering a choice fails here.
TEST(DriverPpd, CarriesWhatThePanelsRead) {
    ppd_file_t *ppd = ppdOpenFile(Ppd().c_str());
    ASSERT_NE(ppd, nullptr);
    for (const char *attr : {"VLSettingType", "VLXAccountingSettings", "VLXPrintTypeSettings"}) {
        ppd_attr_t *a = ppdFindAttr(ppd, attr, nullptr);
        ASSERT_NE(a, nullptr) << attr;
        EXPECT_NE(std::string(a->value).find('-'), std::string::npos) << attr; // product-variant
    }
    EXPECT_NE(ppdFindAttr(ppd, "VLLocalizableFileIndex", nullptr), nullptr);
    // Clients that know fax queues offer their fax options for this one.
    ppd_attr_t *fax = ppdFindAttr(ppd, "cupsFax", nullptr);
    ASSERT_NE(fax, nullptr);
    EXPECT_STREQ(fax->value, "True");
    struct {
        const char *option, *choices, *byDefault;
    } options[] = {
        {"VLFaxResolution", "Normal Fine SuperFine UltraFine", "Normal"},
        {"VLFaxModule", "PCC FaxMini SIPFax SIPAndMini", "FaxMini"},
        {"VLReEnter", "Off On", "Off"},
        {"VLResAddress", "Normal FaxAndPhonebook SpeedDial Phonebook", "Normal"},
        {"VLResMulAd", "Off On", "Off"},
        {"VLHardDisk", "True False", "True"},
        {"VLSelectID", "UserID_AccountID UserID AccountID None", "UserID_AccountID"},
        {"PageSize", "A4 Letter Legal B4 B5 Tabloid", "A4"},
    };
    // Joins each option's choices with single spaces in PPD order and compares the whole string.
    // The order matters because ChoiceOf in ticket.cpp numbers a choice by its place from 1.
    for (const auto &o : options) {
        ppd_option_t *option = ppdFindOption(ppd, o.option);
        ASSERT_NE(option, nullptr) << o.option;
        std::string choices;
        for (int i = 0; i < option->num_choices; i++)
            choices.append(i ? " " : "").append(option->choices[i].choice);
        EXPECT_EQ(choices, o.choices) << o.option;
        // defchoice is the default that ChoiceOf falls back to when a job names no valid choice.
        EXPECT_STREQ(option->defchoice, o.byDefault) << o.option;
    }
    ppdClose(ppd);
}

// Runs cupsfilter through to the printer's format and checks the job header that the built filter
// writes from the ticket options passed with -o.
TEST(DriverPpd, CupsfilterDrivesTheFilterWithItsOptionString) {
    // CUPS looks the *cupsFilter2 program up in ServerBin: a folder of links
    // to the system's filters and ours.
    TempDir dir;
    std::filesystem::create_directory(dir.file("filter"));
    // The built filter wins over an installed one of the same name.
    for (const auto &entry : std::filesystem::directory_iterator("/usr/lib/cups/filter"))
        if (entry.path().filename() != "job_filter")
            std::filesystem::create_symlink(entry.path(),
                                            dir.file("filter/" + entry.path().filename().string()));
    std::filesystem::create_symlink(FilterPath(), dir.file("filter/job_filter"));
    // The configuration points ServerBin at the temporary folder, whose filter subfolder holds the
    // links.
    dir.write("cups-files.conf", "ServerBin " + dir.path() + "\n");
    dir.write("page.txt", "Fax page\n");
    // The prefix shared by the ticket keys passed as options below.
    const std::string p = "com.vantorel.kqd.printsettings.";
    int status = 0;
    // The quotes keep each option with a space or braces in its value as one shell word.
    std::string out = Capture(
        "cupsfilter -c " + dir.file("cups-files.conf") + " -p " + Ppd() +
            " -e -m printer/fax -U tanaka " + "-o VLFaxResolution=Fine -o " + p +
            "DFFaxResolutionPopupListTicket=2 -o " + p +
            "DeviceOptionFaxModuleTypePopupListTicket=1 -o " + p + "PrintTypeTicketKey=3 -o " + p +
            "PrintTypeUserNameTicketKey=sato -o \"" + p + "DocumentNameTypeTicketKey=2\" -o \"" +
            p + "DocumentNameTicketKey='Plan B'\" -o " + p + "DFRecipientListCountTicket=1 -o \"" +
            p + "DFRecipientListItemKeyTicket0=FAEN=01{20}{30}{}comment\" " + dir.file("page.txt") +
            " 2>" + dir.file("err.txt"),
        status);
    ASSERT_EQ(status, 0) << ReadFile(dir.file("err.txt"));

    // Runs before HostNameStr and IPAddressStr are read below. The expected client lines use
    // UnknownHost for an empty host name and leave out the address line for an empty address.
    GetClientIPAddress(); // cupsfilter runs the filter on this machine
    std::string client =
        "@PJL SET JOBATTR=\"@CNAM=" + std::string(HostNameStr[0] ? HostNameStr : "UnknownHost") +
        "\"\n@PJL SET JOBATTR=\"@LUNA=tanaka\"\n" +
        (IPAddressStr[0] ? "@PJL SET JOBATTR=\"@HOAD=" + std::string(IPAddressStr) + "\"\n" : "") +
        "@PJL SET JOBATTR=\"@NLPP=1\"\n";
    // The header must match byte for byte, including which lines end in a carriage return and line
    // feed and which in a line feed alone, and the order of the attribute lines.
    std::string header = "\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n"
                         "@PJL SET HOLD=PROOF\n"
                         "@PJL SET USERNAME=\"sato\"\r\n"
                         "@PJL SET JOBNAME=\"Plan B\"\r\n" +
                         client +
                         "@PJL SET JOBATTR=\"@FCRD=2\"\r\n"
                         "@PJL SET JOBATTR=\"@OLEK=1\"\r\n"
                         "@PJL SET JOBATTR=\"@IPFK=1\"\r\n"
                         "@PJL SET RESOLUTION=200\r\n"
                         "@PJL SET JOBATTR=\"@FARE=FINE\"\r\n"
                         "@PJL SET JOBATTR=\"@FAEN=01{20}{30}{}comment\"\r\n"
                         "@PJL SET JOBATTR=\"@IEXT=STANDARD\"\r\n"
                         "@PJL ENTER LANGUAGE=PDF\n";
    // Only the header and the closing line are compared; the page data between them is not
    // checked.
    EXPECT_EQ(out.substr(0, header.size()), header);
    EXPECT_TRUE(out.ends_with("\x1b%-12345X@PJL EOJ\n"));
}

} // namespace
