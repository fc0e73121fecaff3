// The cover page through job_filter as a process: today's job without it,
// refused texts, the header untouched, and covers read back by OCR (the
// pictures land in the build folder, filter/pictures, for a person to look at).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "filter/tests/filter_process.h"
#include "ticket/cover_options.h"

namespace {

// The header ends at this line; everything after it up to the trailer is the job's PDF, so Pdf()
// and the header comparison both split the output here.
const std::string kEnter = "@PJL ENTER LANGUAGE=PDF\n";
// VL_BINARY_DIR comes from the build, so the OCR pictures outlive the test's temporary folder and
// can be looked at after a run.
const std::string kPictures = std::string(VL_BINARY_DIR) + "/filter/pictures";

// A value as a CUPS option string carries it: quoted, quotes and
// backslashes escaped, line breaks kept.
std::string Option(const std::string &name, const std::string &value) {
    // Example: name N and value it's give N='it\'s' with a trailing space, so calls can be joined
    // straight into one option string.
    std::string quoted = name + "='";
    for (char c : value) {
        // Only the quote and the backslash are escaped; a line break passes through as it is, so a
        // "two\nlines" subject reaches the filter as a real control character.
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "' ";
}

std::string SampleOptions() {
    std::string options = ReadFile(SourcePath("tests/fixtures/filter/sample.options"));
    // The fixture holds one option per line; turning the line breaks into spaces makes it a single
    // CUPS option string, to which Filter() appends the case's own options.
    std::replace(options.begin(), options.end(), '\n', ' ');
    return options;
}

// The parts that differ from run to run or machine to machine: the
// document's ID and the host name.
std::string Steady(std::string job) {
    // The trailer's /ID entry is two hex strings that change on every run; both become an empty
    // array on each side of the comparison.
    job = std::regex_replace(job, std::regex("/ID \\[<[0-9A-F]+> <[0-9A-F]+>\\]"), "/ID []");
    // Cuts everything between the CNAM attribute's opening and closing quote, so the stored job
    // matches on any host.
    return std::regex_replace(job, std::regex("@CNAM=[^\"]*\""), "@CNAM=\"");
}

std::string Output(const std::string &command) {
    std::string out;
    // The command runs through the shell; if it cannot start, the result is empty, which Pages()
    // turns into -1 and OCR into text with none of the wanted words.
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0 at the end of the stream; the command's exit status is
        // dropped by pclose, so callers that need it echo $? themselves.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool Have(const char *program) {
    // command -v exits 0 only when the program can be found; its output is hidden so a skipped
    // test leaves nothing on the console.
    return system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

class CoverPage : public ::testing::Test {
  protected:
    TempDir dir;

    // Each test gets its own settings file, and Filter() points the filter at that folder, so job
    // copies and special pages stay inside it while messages come from the source tree.
    CoverPage() {
        dir.write("job_filter.conf",
                  "JobCopyFolder=" + dir.path() + "\nSpecialPageFolder=" + dir.path() +
                      "\nMessageFolder=" + SourcePath("resources/filter") + "\n");
    }

    FilterRun Filter(const std::string &options, const std::string &lang = "en_US.UTF-8") {
        FilterCall call;
        call.options = SampleOptions() + options;
        call.rasterFile = SourcePath("tests/fixtures/filter/sample.ras");
        // LANG chooses the language of the cover and of the messages; CUPS_FILETYPE tells the
        // filter its input is raster, as CUPS would.
        call.env = {"VL_SYSTEM_PREFERENCES_DIR=" + dir.path(),
                    "CUPS_FILETYPE=application/vnd.cups-raster", "LANG=" + lang};
        return RunFilter(call);
    }

    // The job's PDF in a file of the folder.
    std::string Pdf(const FilterRun &run, const std::string &name) {
        // The PDF starts right after the ENTER line and ends at the last "%%EOF\n" (6 bytes, hence
        // the +6), so a marker earlier in the document stays inside the extract.
        const size_t at = run.out.find(kEnter) + kEnter.size();
        const size_t end = run.out.rfind("%%EOF\n") + 6;
        dir.write(name, run.out.substr(at, end - at));
        return dir.file(name);
    }

    // Reads the count from pdfinfo's "Pages:" line; -1 when pdfinfo is missing or prints no such
    // line, so a page comparison fails instead of passing by accident.
    int Pages(const std::string &pdf) {
        std::smatch m;
        const std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
        return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
    }
};

// Without a cover the output must equal the stored job; the second case shows that cover texts are
// ignored once VLCoverPage is false.
TEST_F(CoverPage, WithoutItTheJobIsTodays) {
    const std::string today = Steady(ReadFile(SourcePath("tests/fixtures/filter/sample.job")));
    for (const std::string &options :
         {std::string(), "VLCoverPage=false " + Option(vl::cover::kSubject, "Not drawn")}) {
        FilterRun run = Filter(options);
        ASSERT_EQ(run.status, 0) << run.err;
        // Both sides go through Steady(), so only the document ID and host name may differ.
        EXPECT_TRUE(Steady(run.out) == today) << options;
    }
}

// Each refused text must exit 255, write nothing to stdout, and name the option and the reason on
// stderr.
TEST_F(CoverPage, RefusedTextsStopTheJobBeforeAnything) {
    struct {
        const char *option;
        std::string value;
        const char *why;
    } cases[] = {
        {vl::cover::kSubject, std::string(129, 's'), "is too long (at most 128 characters)"},
        {vl::cover::kSubject, "two\nlines", "holds a control character"},
        {vl::cover::kFromName, "tab\there", "holds a control character"},
        {vl::cover::kMessage, std::string(2049, 'm'), "is too long (at most 2048 characters)"},
        {vl::cover::kMessage, "escape \x1b[2J", "holds a control character"},
        {vl::cover::kMessage, "C1 \xc2\x9b", "holds a control character"},
        {vl::cover::kFromEmail, "bad \xff byte", "is not UTF-8 text"},
    };
    for (const auto &c : cases) {
        FilterRun run = Filter("VLCoverPage=true " + Option(c.option, c.value));
        EXPECT_EQ(run.status, 255) << c.option;
        // An empty stdout shows the texts are checked before any byte of the header is written.
        EXPECT_TRUE(run.out.empty()) << c.option;
        EXPECT_NE(run.err.find(std::string("ERROR: The cover page option ") + c.option + " " +
                               c.why + ". Nothing was sent."),
                  std::string::npos)
            << run.err;
    }
    // At the limits, in characters (not bytes), with line breaks: taken.
    std::string message;
    // Each pass adds one wide character plus CR LF, which counts as one, so 1024 passes make 2048
    // characters: the message limit exactly, although the value is far longer in bytes.
    for (int i = 0; i < 1024; ++i)
        message += "文\r\n"; // CR LF is one character
    FilterRun run =
        Filter("VLCoverPage=true " + Option(vl::cover::kSubject, std::string(128, 's')) +
               Option(vl::cover::kMessage, message));
    // A 128-character subject and a 2048-character message are both at their limits, so the job
    // goes through.
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(CoverPage, HeaderUntouchedAndOnePageMore) {
    const std::string options = "VLCoverPage=true " + Option(vl::cover::kSubject, "Secret plans") +
                                Option(vl::cover::kFromName, "Ken Mori");
    FilterRun off = Filter(""), on = Filter(options);
    ASSERT_EQ(on.status, 0) << on.err;
    // Everything before the ENTER line must be identical with and without the cover.
    EXPECT_EQ(on.out.substr(0, on.out.find(kEnter)), off.out.substr(0, off.out.find(kEnter)));
    // Each run's PDF is written to its own file before pdfinfo counts its pages; the cover adds
    // exactly one.
    EXPECT_EQ(Pages(Pdf(on, "on.pdf")), Pages(Pdf(off, "off.pdf")) + 1);
    // qpdf --check exits 0 only when the file passes its structural checks; echo $? turns that
    // status into output Output() can compare.
    EXPECT_EQ(Output("qpdf --check '" + dir.file("on.pdf") + "' >/dev/null 2>&1; echo $?"), "0\n");
}

const std::string kTicket = "com.vantorel.kqd.printsettings.";

// The count option for the recipient list, with a trailing space so Item() options can follow.
std::string Recipients(int count) {
    return kTicket + "DFRecipientListCountTicket=" + std::to_string(count) + " ";
}

// A recipient item as the panels write it, with an F-code and its password
// that must never show.
std::string Item(int index, const std::string &name) {
    // The 64-character table of base64; Item() stores the recipient name in the item's base64
    // field.
    static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Each group of up to three bytes is packed into 24 bits; bytes past the end stay zero.
    for (size_t j = 0; j < name.size(); j += 3) {
        unsigned v = unsigned(uint8_t(name[j])) << 16;
        if (j + 1 < name.size())
            v |= unsigned(uint8_t(name[j + 1])) << 8;
        if (j + 2 < name.size())
            v |= uint8_t(name[j + 2]);
        for (size_t q = 0; q < 4; ++q)
            b64 += j + q <= name.size() ? k[(v >> (18 - 6 * q)) & 63] : '=';
    }
    // The F-code and its password sit in braces of the item; ReadsBack checks that the F-code
    // digits never reach the cover text.
    return kTicket + "DFRecipientListItemKeyTicket" + std::to_string(index) +
           "=FAEN=0312345678{20}{30}{54242}{6c2VjcmV0}{7" + b64 + "}{}comment ";
}

// name labels the test and its picture, lang is the filter's LANG, and tesseract is the OCR
// language code.
struct OcrCase {
    const char *name, *lang, *tesseract;
    std::string options;
    std::vector<std::string> found; // in the OCR text, spaces aside
};

std::vector<OcrCase> OcrCases() {
    using namespace vl::cover;
    const std::string on = "VLCoverPage=true ";
    // Ten names are reused in turn to fill forty items.
    const char *names[] = {"Tanaka",   "Suzuki",   "Watanabe", "Takahashi", "Kobayashi",
                           "Yamamoto", "Nakamura", "Yoshida",  "Yamaguchi", "Matsumoto"};
    // Forty recipients and a 200-line message are more than one cover holds; the expected words
    // "more" and "The message is cut here" show the cover says what it left out.
    std::string many = Recipients(40);
    for (int i = 0; i < 40; ++i)
        many += Item(i, names[i % 10]);
    std::string longMessage;
    for (int i = 1; i <= 200; ++i)
        longMessage += "Line " + std::to_string(i) + "\n";
    // The expected strings have no spaces because ReadsBack strips spaces and line breaks from the
    // OCR text before searching.
    return {
        {"en",
         "en_US.UTF-8",
         "eng",
         on + Option(kSubject, "Quarterly figures") + Option(kFromName, "Ken Mori") +
             Option(kFromCompany, "Mori Trading") + Option(kFromFax, "03 1111 2222") +
             Option(kFromPhone, "03 1111 3333") + Option(kFromEmail, "ken@example.com") +
             Option(kToCompany, "Tanaka Works") +
             Option(kMessage, "Dear Ms Tanaka,\n\nthe figures you asked for follow.\n\nBest "
                              "regards,\nKen"),
         {"Quarterlyfigures", "Tanaka", "KenMori", "3pagesincludingthiscover", "FAX"}},
        {"ja",
         "ja_JP.UTF-8",
         "jpn",
         on + Recipients(1) + Item(0, "田中一郎") + Option(kSubject, "見積書の送付") +
             Option(kFromName, "森健") + Option(kFromCompany, "森商事株式会社") +
             Option(kMessage, "田中様\n\nいつもお世話になっております。\n見積書をお送りします。"),
         {"見積書の送付", "宛先:田中", "差出人:森健"}},
        {"many",
         "en_US.UTF-8",
         "eng",
         on + many + Option(kSubject, "To many") + Option(kFromName, "Ken Mori") +
             Option(kMessage, longMessage),
         {"To:Tanaka", "From:KenMori", "more", "Line20", "Themessageiscuthere"}},
    };
}

// Test listings print a parameter through PrintTo; the case name alone keeps them short.
void PrintTo(const OcrCase &c, std::ostream *os) {
    *os << c.name;
}

// Inherits the settings folder and Filter(), Pdf() and Pages() from CoverPage.
class CoverOcr : public CoverPage, public ::testing::WithParamInterface<OcrCase> {};

TEST_P(CoverOcr, ReadsBack) {
    const OcrCase &c = GetParam();
    // Machines without the OCR tools skip the test instead of failing it.
    if (!Have("tesseract") || !Have("pdftoppm"))
        GTEST_SKIP() << "needs tesseract and pdftoppm";
    FilterRun run = Filter(c.options, c.lang);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pdf = Pdf(run, "job.pdf");
    EXPECT_EQ(Pages(pdf), 3); // the two pages of the document and the cover

    // The first page at the fax's own 200 dpi, kept as a picture.
    std::filesystem::create_directories(kPictures);
    const std::string picture = kPictures + "/cover-" + c.name;
    // Only page 1, the cover, in grayscale; -singlefile makes the name picture + ".png", which
    // tesseract reads next.
    Output("pdftoppm -r 200 -f 1 -l 1 -singlefile -gray -png '" + pdf + "' '" + picture + "'");
    std::string text =
        Output("tesseract '" + picture + ".png' - -l " + c.tesseract + " 2>/dev/null");
    // OCR splits words and lines unpredictably, so spaces and line breaks are removed before the
    // substrings are looked for.
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
    for (const std::string &want : c.found)
        EXPECT_NE(text.find(want), std::string::npos) << want << " not in: " << text;
    // The F-code from the recipient item must not be printed on the cover.
    EXPECT_EQ(text.find("4242"), std::string::npos) << "the F-code shows";
}

// Each instance is named after its case, such as en, ja or many.
INSTANTIATE_TEST_SUITE_P(Filter, CoverOcr, ::testing::ValuesIn(OcrCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
