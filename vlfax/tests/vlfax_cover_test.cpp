// The cover page from the command line: vlfax sender, vlfax send --cover's
// options read by job_filter, and covers through a private scheduler (lp and
// vlfax send), read back from the device file by OCR.
#include <gtest/gtest.h>

#include <regex>

#include "filter/tests/filter_process.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/test_support.h"

namespace {

// Result of one vlfax run. The status stays -1 until it is parsed from the shell's echo; out holds
// standard output and err holds standard error.
struct VlfaxRun {
    int status = -1;
    std::string out, err;
};

// Wraps an argument in single quotes for sh. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so O'Brien is passed as 'O'\''Brien'.
std::string Quoted(const std::string &a) {
    std::string q = "'";
    for (char c : a)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and collects its standard output in 4096-byte reads. If popen fails, the
// result is empty. The exit status is dropped, so callers that need it must capture it themselves.
std::string Output(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Returns true only when both tesseract and pdftoppm are on PATH. Tests check page counts first
// and read the cover text only when this holds.
bool HaveOcr() {
    return std::system("command -v tesseract >/dev/null && command -v pdftoppm >/dev/null") == 0;
}

// The first page's text as OCR reads it at 200 dpi, without spaces.
std::string FirstPageText(const std::string &pdf) {
    // pdftoppm renders page 1 as grayscale to pdf + "-1.png" (with -singlefile it adds only
    // ".png"), and tesseract prints the text to standard output ("-"). Because of &&, a failed
    // render yields no text at all.
    std::string text = Output("pdftoppm -r 200 -f 1 -l 1 -singlefile -gray -png " + Quoted(pdf) +
                              " " + Quoted(pdf + "-1") + " && tesseract " + Quoted(pdf + "-1.png") +
                              " - -l eng 2>/dev/null");
    // Removing spaces and newlines is why expected words are written joined, as "KenMori" or
    // "Quarterlyfigures". OCR's choice of spacing and line breaks then cannot fail a match.
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

// atoi of qpdf's page count. Missing qpdf or an unreadable file gives empty output and so 0 pages.
int Pages(const std::string &pdf) {
    return std::atoi(Output("qpdf --show-npages " + Quoted(pdf) + " 2>/dev/null").c_str());
}

// The PDF of a device job, in a file.
std::string DevicePdf(const std::string &job, vl::test::TempDir &dir) {
    // The PDF runs from just after the PJL language line to the last "%%EOF\n", and the +6 keeps
    // that marker. For example, with the language line at 100 (24 bytes) and %%EOF at 500, 382
    // bytes are taken from 124. If either marker is missing, the result is empty.
    const std::string enter = "@PJL ENTER LANGUAGE=PDF\n";
    const size_t at = job.find(enter);
    const size_t end = job.rfind("%%EOF\n");
    if (at == std::string::npos || end == std::string::npos)
        return {};
    return dir.write("job.pdf", job.substr(at + enter.size(), end + 6 - at - enter.size()));
}

// Dry-run lines (one option a line) as a CUPS option string; empty when a
// line is not an option.
std::string OptionString(const std::string &dryRun) {
    // Each line must be name=value. The value is put in single quotes, with backslashes before
    // quotes and backslashes, so Subject=O'Brien becomes Subject='O\'Brien'. A single line without
    // '=' makes the whole result empty.
    std::string options;
    std::istringstream lines(dryRun);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return {};
        std::string value;
        for (char c : line.substr(eq + 1))
            value += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        options += line.substr(0, eq) + "='" + value + "' ";
    }
    return options;
}

// Runs the vlfax binary with private configuration and data folders under a temporary directory.
class VlfaxCover : public ::testing::Test {
  protected:
    vl::test::TempDir dir;
    // dir is declared first because these initializers call it. cupsServer names a path where no
    // scheduler listens, so nothing is submitted unless a derived fixture's SetUp replaces it.
    std::string machine = dir.file("machine"), cupsServer = "/nonexistent";

    VlfaxRun Vlfax(const std::vector<std::string> &args) {
        // The display variables are unset so vlfax stays on the command line; plug-ins come from
        // the build tree.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                              "VL_PLUGIN_PATH=" VL_PLUGIN_BUILD_DIR " XDG_CONFIG_HOME=" +
                              dir.file("config") + " XDG_DATA_HOME=" + dir.file("data") +
                              " VL_SYSTEM_PREFERENCES_DIR=" + machine +
                              " CUPS_SERVER=" + cupsServer + " " VLFAX_PATH;
        for (const std::string &a : args)
            command += " " + Quoted(a);
        VlfaxRun run;
        const std::string err = dir.file("err");
        // The shell appends "#" and the exit status. rfind takes the last '#', so a '#' in vlfax's
        // own output is kept. For example, "fax-3\n#0\n" gives status 0 and out "fax-3\n".
        // Standard error goes to a file that each run overwrites.
        run.out = Output(command + " 2>" + err + "; echo \"#$?\"");
        const size_t mark = run.out.rfind('#');
        run.status = std::atoi(run.out.c_str() + mark + 1);
        run.out.resize(mark);
        run.err = vl::test::ReadFile(err);
        return run;
    }

    // Stores the sender whose name and fax number the later cover tests look for by OCR. An ASSERT
    // failure here returns only from this helper.
    void SetSender() {
        ASSERT_EQ(Vlfax({"sender", "--name", "Ken Mori", "--company", "Mori Trading", "--fax",
                         "03 1111 2222", "--email", "ken@example.com"})
                      .status,
                  0);
    }
};

// Shows the empty sender first, then checks that later refusals leave the stored values untouched.
TEST_F(VlfaxCover, SenderShownSetAndChecked) {
    VlfaxRun shown = Vlfax({"sender"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "Name: \nCompany: \nFax: \nPhone: \nE-mail: \n");
    SetSender();
    // An empty --company clears that one field; the other fields keep their stored values.
    VlfaxRun again = Vlfax({"sender", "--company", ""}); // cleared, the rest kept
    EXPECT_EQ(again.out, "Name: Ken Mori\nCompany: \nFax: 03 1111 2222\nPhone: \nE-mail: "
                         "ken@example.com\n");
    EXPECT_EQ(Vlfax({"sender"}).out, again.out);

    VlfaxRun control = Vlfax({"sender", "--name", "Ken\nMori"});
    // Status 1 marks a value that was refused, while the unknown --title below gives status 2, a
    // usage error.
    EXPECT_EQ(control.status, 1);
    EXPECT_EQ(control.err, "vlfax sender: the sender's name holds a control character\n");
    // 129 characters, one over the 128-character limit named in the message.
    VlfaxRun tooLong = Vlfax({"sender", "--email", std::string(129, 'e')});
    EXPECT_EQ(tooLong.err, "vlfax sender: the sender's e-mail address is longer than 128 "
                           "characters\n");
    EXPECT_EQ(Vlfax({"sender", "--title", "x"}).status, 2);
    // Compares with the state after the clearing run, so none of the three refused runs changed
    // the stored sender.
    EXPECT_EQ(Vlfax({"sender"}).out, again.out) << "nothing refused was saved";
}

TEST_F(VlfaxCover, RefusedBeforeAnyWindow) {
    const std::string ppd = vl::test::SourcePath("ppd/vldirectfax.ppd");
    // --subject without --cover is a usage error (status 2), caught before the subject's length is
    // looked at.
    VlfaxRun alone = Vlfax({"send", "--ppd", ppd, "--dry-run", "--to", "1", "--subject", "Hi"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--subject and --message are for the cover page: give --cover too"),
              std::string::npos);
    // With --cover given, a 129-character subject is refused as a value (status 1) rather than as
    // usage.
    VlfaxRun longSubject = Vlfax({"send", "--ppd", ppd, "--dry-run", "--to", "1", "--cover",
                                  "--subject", std::string(129, 's')});
    EXPECT_EQ(longSubject.status, 1);
    EXPECT_EQ(longSubject.err, "vlfax: the cover page cannot be made: the subject is longer than "
                               "128 characters\n");
}

TEST_F(VlfaxCover, DryRunOptionsGiveTheCoverAsPageOne) {
    SetSender();
    VlfaxRun run = Vlfax({"send", "--ppd", vl::test::SourcePath("ppd/vldirectfax.ppd"), "--dry-run",
                          "--cover", "--subject", "Quarterly figures", "--message",
                          "Dear Ms Tanaka,\n\nthe figures follow.", "--to", "Tanaka <0312345678>",
                          vl::test::SourcePath("tests/fixtures/pages/sample.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    // One option a line, every one a single line: the message's line breaks
    // travel as line separators.
    const std::string options = OptionString(run.out);
    // The blank line between the message's paragraphs travels as two U+2028 line separators, which
    // keeps the option on one line.
    EXPECT_NE(run.out.find("VLCoverMessage=Dear Ms Tanaka,\u2028\u2028the figures follow.\n"),
              std::string::npos);

    // The filter runs on a sample raster with the dry run's options. LANG is fixed so the cover's
    // words are English and OCR can match them.
    FilterRun filter =
        RunFilter({.options = options,
                   .rasterFile = vl::test::SourcePath("tests/fixtures/filter/sample.ras"),
                   .env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path(), "LANG=en_US.UTF-8"}});
    ASSERT_EQ(filter.status, 0) << filter.err;
    const std::string pdf = DevicePdf(filter.out, dir);
    // Counted before the OCR check, so the page count is tested even where OCR is missing.
    EXPECT_EQ(Pages(pdf), 3) << "the raster's two pages and the cover";
    if (!HaveOcr())
        GTEST_SKIP() << "needs tesseract and pdftoppm to read the cover";
    const std::string text = FirstPageText(pdf);
    for (const char *want : {"Quarterlyfigures", "Tanaka", "KenMori", "0312345678"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " not in: " << text;
}

TEST_F(VlfaxCover, APhoneBookRecipientsCompanyOnTheCover) {
    const std::string book = dir.file("office.gap"), tool = VL_BINARY_DIR "/panels/fax/vlphonebook";
    // Creates a phone book whose Sato entry has a company. The quotes keep "Company=Sato Shoji" as
    // one argument.
    ASSERT_EQ(std::system((tool + " new " + book + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((tool + " add --book " + book +
                           " Name=Sato Address=0611112222 AddressType=0 'Company=Sato Shoji' "
                           ">/dev/null")
                              .c_str()),
              0);
    const std::string ppd = vl::test::SourcePath("ppd/vldirectfax.ppd");
    const std::string company = "VLCoverToCompany=Sato Shoji\n";
    // Sato is picked from the book by name, and only then with --cover may the company reach the
    // options.
    VlfaxRun run = Vlfax({"send", "--ppd", ppd, "--dry-run", "--cover", "--subject", "Order",
                          "--phonebook", book, "--book", "Sato"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(company), std::string::npos) << run.out;
    // Not without the cover, nor for a typed recipient (the book is now the current one).
    run = Vlfax({"send", "--ppd", ppd, "--dry-run", "--book", "Sato"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("VLCoverToCompany"), std::string::npos) << run.out;
    // Same name and number as the book entry, but typed, so the book's company does not apply.
    run = Vlfax({"send", "--ppd", ppd, "--dry-run", "--cover", "--to", "Sato <0611112222>"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("VLCoverToCompany"), std::string::npos) << run.out;

    // A fresh dry run, so the filter gets options that include the company.
    run = Vlfax(
        {"send", "--ppd", ppd, "--dry-run", "--cover", "--subject", "Order", "--book", "Sato"});
    FilterRun filter =
        RunFilter({.options = OptionString(run.out),
                   .rasterFile = vl::test::SourcePath("tests/fixtures/filter/sample.ras"),
                   .env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path(), "LANG=en_US.UTF-8"}});
    ASSERT_EQ(filter.status, 0) << filter.err;
    if (!HaveOcr())
        GTEST_SKIP() << "needs tesseract and pdftoppm to read the cover";
    const std::string text = FirstPageText(DevicePdf(filter.out, dir));
    // "SatoShoji" is the company after spaces are removed.
    for (const char *want : {"Sato", "SatoShoji", "0611112222"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " not in: " << text;
}

// Through a private scheduler: lp with the documented options, and vlfax send.
class VlfaxCoverCupsd : public VlfaxCover {
  protected:
    // Skips when no private scheduler can start. It adds the queue "fax" and points vlfax at the
    // scheduler's socket and its etc folder. This must happen before any Vlfax call, because the
    // base fixture's server path leads nowhere.
    void SetUp() override {
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
        ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
        cupsServer = cupsd.socket();
        machine = cupsd.dir.file("etc");
    }

    // The cover of the job that reached the device: its text, and the pages.
    void CheckCover(int job, int pages, std::initializer_list<const char *> wants) {
        // Waits for the job to complete before reading the device file. The whole stream must hold
        // no "VLCover" text, so the cover options were used up rather than passed on. Without OCR
        // the helper returns after the page count and does not skip.
        ASSERT_GT(job, 0);
        ASSERT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_COMPLETED));
        const std::string device = vl::test::ReadFile(cupsd.deviceFile("fax"));
        EXPECT_EQ(device.find("VLCover"), std::string::npos) << "no cover option in the header";
        const std::string pdf = DevicePdf(device, dir);
        EXPECT_EQ(Pages(pdf), pages);
        if (!HaveOcr())
            return;
        const std::string text = FirstPageText(pdf);
        for (const char *want : wants)
            EXPECT_NE(text.find(want), std::string::npos) << want << " not in: " << text;
    }

    PrivateCupsd cupsd;
    const std::string sample = vl::test::SourcePath("tests/fixtures/pages/sample.pdf");
};

TEST_F(VlfaxCoverCupsd, ThroughLp) {
    // The longest message, lines and all, as lp passes it.
    std::string message;
    for (int i = 0; message.size() < 2048 - 16; ++i)
        message += "Line " + std::to_string(i) + "\n";
    message.resize(2048);
    std::string out;
    ASSERT_EQ(
        cupsd.run({"lp", "-d", "fax", "-o", "phone=0312345678", "-o", "VLCoverPage=true", "-o",
                   "VLCoverSubject='Quarterly figures'", "-o", "VLCoverMessage='" + message + "'",
                   "-o", "VLCoverFromName='Ken Mori'", cupsd.shared(sample)},
                  &out),
        0)
        << out;
    std::smatch m;
    // Reads the job number from lp's "fax-N" request id.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("fax-([0-9]+)"))) << out;
    // Four pages: the sample's three (the page count the send tests expect) plus the cover.
    CheckCover(std::stoi(m[1]), 4, {"Quarterlyfigures", "0312345678", "KenMori", "Line1"});
}

TEST_F(VlfaxCoverCupsd, ThroughVlfaxSend) {
    SetSender();
    VlfaxRun run =
        Vlfax({"send", "--printer", "fax", "--cover", "--subject", "Quarterly figures", "--message",
               "Dear Ms Tanaka,\nthe figures follow.", "--to", "Tanaka <0312345678>", sample});
    ASSERT_EQ(run.status, 0) << run.err;
    // vlfax prints "fax-" and the job number first, so atoi reads the number from offset 4.
    ASSERT_EQ(run.out.rfind("fax-", 0), 0u) << run.out;
    // "4pagesincludingthiscover" shows that the cover counts itself in the total.
    CheckCover(std::atoi(run.out.c_str() + 4), 4,
               {"Quarterlyfigures", "Tanaka", "KenMori", "4pagesincludingthiscover"});
}

} // namespace
