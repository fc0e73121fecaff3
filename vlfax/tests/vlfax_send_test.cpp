// vlfax send as a process: what it refuses, and the options of a dry run
// read by job_filter.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "filter/tests/filter_process.h"
#include "panels/common/base_control.h"
#include "panels/common/ticket_cipher.h"
#include "platform/base64.h"
#include "platform/identity.h"
#include "platform/preferences.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/private_keyring.h"
#include "tests/support/private_slapd.h"
#include "tests/support/recipient_cases.h"
#include "tests/support/test_support.h"

namespace {

// A dry run's lines as a CUPS option string.
std::string OptionString(const std::string &out) {
    // Turns each name=value line into name='value' with the value unchanged, and skips lines
    // without '='. A value holding a single quote would end the quoting early. The recipient item
    // that holds a quote is printed in slash-decimal form, as DryRunOptionsReadByTheFilter checks.
    std::string options;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            options += line.substr(0, eq) + "='" + line.substr(eq + 1) + "' ";
    }
    return options;
}

// The device header's lines that begin with one of the heads.
std::vector<std::string> HeaderRows(const std::string &stream,
                                    std::initializer_list<const char *> heads) {
    // Stops at the PJL language line, so page data is never scanned. Rows are kept in stream
    // order, and a row that starts with two heads is kept twice. getline splits only at '\n', so
    // rows that end in "\r\n" keep their '\r', which the expected rows spell out.
    std::vector<std::string> rows;
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@PJL ENTER LANGUAGE", 0) == 0)
            break;
        for (const char *head : heads)
            if (line.rfind(head, 0) == 0)
                rows.push_back(line);
    }
    return rows;
}

// The ticket form of a secret: encrypted, then base64.
std::string Encrypted(const std::string &plain) {
    // Builds the encrypted and base64 form expected in the device header, and also the form
    // searched for when checking that no secret leaked. A failing call is recorded by EXPECT but
    // the function still returns what was written.
    unsigned char bin[64];
    int len = 0;
    EXPECT_EQ(VSPEncrypt(reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size()),
                         bin, &len, sizeof bin),
              0);
    char b64[128];
    int b64Len = 0;
    EXPECT_EQ(VSPBinToB64(bin, len, b64, &b64Len, sizeof b64), 0);
    return std::string(b64, size_t(b64Len));
}

struct VlfaxRun {
    int status = -1;
    std::string out, err;
};

// Runs vlfax with the build tree's plug-ins and private preference folders.
class VlfaxTest : public ::testing::Test {
  protected:
    // For each option, replaces the rest of its "*Default<option>: " line with the chosen value.
    // Every call writes the same queue.ppd, so a path kept from an earlier call then reads the
    // latest text.
    std::string PPD(const std::map<std::string, std::string> &defaults = {}) {
        std::string text = vl::test::ReadFile(vl::test::SourcePath("ppd/vldirectfax.ppd"));
        for (const auto &[option, choice] : defaults) {
            std::string line = "*Default" + option + ": ";
            size_t at = text.find(line);
            EXPECT_NE(at, std::string::npos) << option;
            text.replace(at, text.find('\n', at) - at, line + choice);
        }
        return dir.write("queue.ppd", text);
    }

    // Without a display: the command line, never the dialog.
    VlfaxRun Vlfax(const std::vector<std::string> &args, const std::string &stdinText = {},
                   const std::string &command0 = "send") {
        // VL_NO_ADMIN_RIGHTS is "1" unless the administrator field is set. session comes first and
        // sets the D-Bus address that decides whether a secret store is present. command0 is the
        // subcommand, "send" by default.
        std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + session +
            " VL_PLUGIN_PATH=" VL_PLUGIN_BUILD_DIR " XDG_CONFIG_HOME=" + dir.file("config") +
            " XDG_DATA_HOME=" + dir.file("data") + " VL_SYSTEM_PREFERENCES_DIR=" + machine +
            " VL_NO_ADMIN_RIGHTS=" + (administrator ? "" : "1") + " CUPS_SERVER=" + cupsServer +
            " " VLFAX_PATH " " + command0;
        // Same single-quote scheme as the cover tests: each embedded quote becomes '\''.
        for (const std::string &a : args) {
            std::string quoted = "'";
            for (char c : a)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            command += " " + quoted + "'";
        }
        // Standard input always comes from a file, empty by default, so vlfax never sees a
        // terminal.
        command += " 2>" + dir.file("err") + " <" + dir.write("stdin", stdinText);
        VlfaxRun run;
        FILE *pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        // pclose gives a wait status. A process killed by a signal is reported as -1, otherwise
        // its exit code is used.
        int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = vl::test::ReadFile(dir.file("err"));
        return run;
    }

    // A phone book of Sato (1), Ito (2) and the group Sales (G1) of both.
    std::string Book() {
        // The book is built once per test: later calls find the file and return it unchanged.
        std::string path = dir.file("office.gap");
        if (std::filesystem::exists(path))
            return path;
        std::string tool = VL_BINARY_DIR "/panels/fax/vlphonebook";
        std::string quiet = " >/dev/null";
        EXPECT_EQ(std::system((tool + " new " + path + quiet).c_str()), 0);
        EXPECT_EQ(std::system((tool + " add --book " + path +
                               " Name=Sato Address=0611112222 AddressType=0" + quiet)
                                  .c_str()),
                  0);
        EXPECT_EQ(std::system((tool + " add --book " + path +
                               " Name=Ito Address=0622223333 AddressType=0" + quiet)
                                  .c_str()),
                  0);
        // The group's EntryList names entries 1 and 2 by the IDs given in the order they were
        // added.
        EXPECT_EQ(std::system((tool + " add --book " + path +
                               " --group GroupName=Sales EntryList=1,2" + quiet)
                                  .c_str()),
                  0);
        return path;
    }

    // Declared before the fields below because their initializers call it.
    vl::test::TempDir dir;
    // The desktop session vlfax runs in: by default one without a secret
    // store (a session bus that is not there).
    std::string session = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.file("no-bus");
    // A socket path where no scheduler listens, so sends fail with "cannot reach" unless
    // VlfaxCupsdTest replaces it.
    std::string cupsServer = dir.file("no-cupsd.sock");
    std::string machine = dir.file("machine"); // the machine settings folder
    // The tests run as root, an administrator; vlfax runs as a person unless told.
    bool administrator = false;
};

TEST_F(VlfaxTest, WindowsWithoutADisplayAreRefused) {
    // The agent would otherwise answer jobs unasked.
    for (const char *command : {"agent", "phonebook"}) {
        // No arguments and empty standard input; only the subcommand changes.
        VlfaxRun run = Vlfax({}, {}, command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find(std::string("vlfax ") + command + ": no display"), std::string::npos)
            << run.err;
    }
}

TEST_F(VlfaxTest, RefusalsGiveAMessageAndNoJob) {
    // One refusal: the PPD defaults to change, the arguments, the expected status (1 for a refused
    // value, 2 for usage) and part of the message.
    struct Case {
        const char *name;
        std::map<std::string, std::string> ppd;
        std::vector<std::string> args;
        int status;
        const char *message; // a part of standard error
    } cases[] = {
        {"a number without digits",
         {},
         {"--to", "YAMADA"},
         1,
         "The fax number must hold at least one digit and no letters."},
        {"spaces only", {}, {"--to", "Tanaka <   >"}, 1, "consists of spaces only"},
        {"name too long",
         {},
         {"--to", "A name that is far too long <123>"},
         1,
         "does not accept \"A name that is far too long\""},
        {"speed dial out of range",
         {},
         {"--speed-dial", "501"},
         1,
         "Speed-dial numbers go from 1 to 500"},
        {"speed-dial-only queue",
         {{"VLResAddress", "SpeedDial"}},
         {"--to", "123"},
         1,
         "does not accept fax number recipients"},
        {"phone-book-only queue",
         {{"VLResAddress", "Phonebook"}},
         {"--to", "123"},
         1,
         "from the phone book only"},
        {"IP fax without the kit",
         {},
         {"--ipfax", "10.0.0.1"},
         1,
         "does not accept IP fax recipients"},
        {"one-recipient queue",
         {{"VLResMulAd", "On"}},
         {"--to", "1", "--to", "2"},
         1,
         "the list already holds one"},
        {"duplicate", {}, {"--to", "A <1>", "--to", "A <1>"}, 1, "is already in the list"},
        {"re-entry without --confirm",
         {{"VLReEnter", "On"}},
         {"--to", "123"},
         1,
         "repeat the number of \"123\" with --confirm"},
        {"re-entry wrong",
         {{"VLReEnter", "On"}},
         {"--to", "123", "--confirm", "124"},
         1,
         "The numbers do not match"},
        {"unknown phone book entry",
         {},
         {"--phonebook", Book(), "--book", "Nobody"},
         1,
         "no entry \"Nobody\" in the phone book"},
        {"phone book on a speed-dial-only queue",
         {{"VLResAddress", "SpeedDial"}},
         {"--phonebook", Book(), "--book", "Sato"},
         1,
         "does not take phone book entries"},
        {"not a phone book",
         {},
         {"--phonebook", dir.write("bad.gap", "junk"), "--book", "Sato"},
         1,
         "The chosen file cannot be read or is not valid"},
        {"no recipient", {}, {}, 2, "no recipient"},
        {"bad resolution", {}, {"--to", "1", "--resolution", "best"}, 2, "--resolution takes"},
        {"bad delay", {}, {"--to", "1", "--delay", "24:00"}, 2, "--delay takes"},
        {"--confirm first", {}, {"--confirm", "1", "--to", "1"}, 2, "--confirm repeats"},
        {"bad delayed print", {}, {"--to", "1", "--delay-print", "7:5"}, 2, "--delay-print takes"},
        {"bad print type", {}, {"--to", "1", "--print-type", "x"}, 2, "--print-type takes"},
        {"unknown option", {}, {"--to", "1", "--colour", "red"}, 2, "unknown option --colour"},
        {"value missing", {}, {"--to", "1", "--user-id"}, 2, "--user-id needs a value"},
        {"two documents", {}, {"--to", "1", "a.pdf", "b.pdf"}, 2, "one document at a time"},
    };
    // Each case gets a freshly written PPD with its own defaults, so one case's changes never
    // carry into the next. Book() and dir.write ran while the array was built, before this loop.
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--ppd", PPD(c.ppd), "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        VlfaxRun run = Vlfax(args);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
        // Empty standard output means the dry run printed no options at all.
        EXPECT_EQ(run.out, "") << c.name;
    }
    // A queue no scheduler answers for, and a job without a queue.
    VlfaxRun unreachable =
        Vlfax({"--printer", "fax", "--to", "1", dir.write("doc.pdf", "%PDF-1.4")});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("cannot reach the printer queue \"fax\""), std::string::npos)
        << unreachable.err;
    // --ppd without --dry-run names no queue to send to, which is a usage error.
    EXPECT_EQ(Vlfax({"--ppd", PPD(), "--to", "1", "doc.pdf"}).status, 2);
}

// Text that would leave its place in the device's header (a quote, a brace
// in a number) is refused by the field it is typed into, before any job.
TEST_F(VlfaxTest, FieldsRefuseWhatWouldLeaveItsPlace) {
    // The first line becomes the print password and the second the accounting password, as the
    // HOLDENCRYPTKEY and @JOEP rows of SecurePrintWithAccountingReachesTheDeviceHeader show.
    const std::string passwords = dir.write("passwords", "4321\nsecret9\n");
    struct Case {
        std::vector<std::string> args;
        std::string refused; // the text the field does not accept
    } cases[] = {
        {{"--print-type", "sample", "--user-id", "u\" HOLD=OFF x=\""}, "u\" HOLD=OFF x=\""},
        {{"--print-type", "sample", "--user-id", "alice", "--document-name", "ti\"tle y"},
         "ti\"tle y"},
        {{"--account-user", "b\"ob"}, "b\"ob"},
        {{"--account-user", "bob", "--account-id", "A\"7"}, "A\"7"},
        {{"--account-user", "bob", "--domain", "corp\" x"}, "corp\" x"},
    };
    // The refused text must appear exactly, in double quotes, in the message.
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--ppd",           PPD(),    "--dry-run", "--to", "1",
                                         "--password-file", passwords};
        args.insert(args.end(), c.args.begin(), c.args.end());
        VlfaxRun run = Vlfax(args);
        EXPECT_EQ(run.status, 1) << c.refused << "\n" << run.err;
        EXPECT_NE(run.err.find("does not accept \"" + c.refused + "\""), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The item's fields follow the number in braces (as in "{20}{30}"), so a number holding a
    // quote or a brace is refused.
    for (const std::string number : {"12\"34{20}{30}{}{}Z", "1{2", "1}2"}) {
        VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "Tanaka <" + number + ">"});
        EXPECT_EQ(run.status, 1) << number << "\n" << run.err;
        EXPECT_NE(run.err.find("does not accept \"" + number + "\""), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The device header of a dry run's options (the pages left out).
std::string DeviceHeader(const std::string &options, const std::string &ppd) {
    // Renders a sample raster through the filter with the given PPD. It returns everything before
    // the language switch, or the whole output if that line is missing.
    vl::test::TempDir work;
    std::string raster = work.file("page.ras");
    WriteSampleRaster(raster, 170, 220, 20);
    FilterRun run = RunFilter({.options = options, .rasterFile = raster, .env = {"PPD=" + ppd}});
    EXPECT_EQ(run.status, 0) << options << "\n" << run.err;
    return run.out.substr(0, run.out.find("@PJL ENTER LANGUAGE"));
}

// A job with the standard phone option gets the header of the fax dialog with
// its default settings and that one number, the number taken by the same
// rules as a typed one.
TEST_F(VlfaxTest, APhoneJobHasTheHeaderOfTheDialogsDefaults) {
    const std::string ppd = PPD();
    // For each number, the header built from the dialog's options must equal the header from the
    // phone option alone.
    for (const std::string number : {"0312345678", "+442079460000", "06,1234#5"}) {
        VlfaxRun dialog = Vlfax({"--ppd", ppd, "--dry-run", "--to", number});
        ASSERT_EQ(dialog.status, 0) << dialog.err;
        std::string header = DeviceHeader(OptionString(dialog.out), ppd);
        // Normal resolution is the unmodified PPD's default.
        EXPECT_NE(header.find("@FARE=NORMAL"), std::string::npos) << header;
        // Quoted because a number may hold ',' or '#'.
        EXPECT_EQ(DeviceHeader("phone='" + number + "'", ppd), header) << number;
    }
    // A queue whose defaults differ: the phone job follows its PPD, as the dialog does.
    const std::string fine = PPD({{"VLFaxResolution", "Fine"}, {"VLFaxModule", "SIPFax"}});
    VlfaxRun dialog = Vlfax({"--ppd", fine, "--dry-run", "--to", "0312345678"});
    ASSERT_EQ(dialog.status, 0) << dialog.err;
    std::string header = DeviceHeader(OptionString(dialog.out), fine);
    EXPECT_NE(header.find("@FARE=FINE"), std::string::npos) << header;
    // Unquoted, since the number is digits only.
    EXPECT_EQ(DeviceHeader("phone=0312345678", fine), header);

    // What a typed number may not hold, the phone option may not either.
    for (const std::string &number :
         std::vector<std::string>{"   ", std::string(101, '1'), "12\"34", "1{2}", "\xe3\x81\x82"}) {
        VlfaxRun typed = Vlfax({"--ppd", ppd, "--dry-run", "--to", "N <" + number + ">"});
        EXPECT_EQ(typed.status, 1) << number << "\n" << typed.err;
        vl::test::TempDir work;
        std::string raster = work.file("page.ras");
        WriteSampleRaster(raster, 170, 220, 20);
        FilterRun phone = RunFilter({.options = "phone='" + number + "'", .rasterFile = raster});
        // The filter refuses the phone option with status 255 and writes nothing to standard
        // output.
        EXPECT_EQ(phone.status, 255) << number << "\n" << phone.err;
        EXPECT_EQ(phone.out, "") << number;
    }
}

// The recipients of a dry run's ticket, in order: their addresses.
std::string TicketAddresses(const std::string &out) {
    // Keeps lines whose option name (before '=') contains the item marker; a missing marker gives
    // npos, which is greater than eq. A slash-decimal item such as "/70/65/..." is rebuilt byte by
    // byte. The address then runs from the item's '=' to the first '{', with surrounding quotes
    // removed. For example, FAEN=0312345678{20}... gives 0312345678, and FAEN='0007'{}comment
    // gives 0007, joined with ", ".
    std::string addresses;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.find("DFRecipientListItemKeyTicket") > eq)
            continue;
        std::string item = line.substr(eq + 1);
        if (item.rfind('/', 0) == 0) { // the slash-decimal form
            std::string plain;
            std::istringstream codes(item.substr(1));
            for (std::string code; std::getline(codes, code, '/');)
                plain += char(std::stoi(code));
            item = plain;
        }
        std::string address = item.substr(item.find('=') + 1);
        address = address.substr(0, address.find('{'));
        if (address.size() > 1 && address.front() == '\'')
            address = address.substr(1, address.size() - 2);
        addresses += (addresses.empty() ? "" : ", ") + address;
    }
    return addresses;
}

TEST_F(VlfaxTest, TheRecipientCasesOnTheCommandLine) {
    using namespace recipient_cases;
    const std::string book = dir.file("cases.gap");
    std::string tool = VL_BINARY_DIR "/panels/fax/vlphonebook";
    ASSERT_EQ(std::system((tool + " new " + book + " >/dev/null").c_str()), 0);
    std::string ids;
    for (const auto &entry : kBook) {
        ASSERT_EQ(std::system((tool + " add --book " + book + " Name=" + entry.name + " Address=" +
                               entry.address + " AddressType=" + entry.addressType + " >/dev/null")
                                  .c_str()),
                  0);
        // The entry's 1-based position in kBook, which is the ID the group's EntryList uses.
        ids += (ids.empty() ? "" : ",") + std::to_string(&entry - kBook + 1);
    }
    ASSERT_EQ(std::system((tool + " add --book " + book + " --group GroupName=" + kBookGroup +
                           " EntryList=" + ids + " >/dev/null")
                              .c_str()),
              0);
    // Device options as the device options panel stores them for every user of the queue.
    auto setDevice = [this](const std::map<std::string, std::string> &options) {
        // While writing, the machine folder and an administrator check that always passes are set
        // for this process, then the hook is cleared. Each device option the case leaves out is
        // written as no value, so settings from the previous case do not carry over.
        vl::test::ScopedEnv machine("VL_SYSTEM_PREFERENCES_DIR", dir.file("machine"));
        vl::SetAdministratorTest([](const std::string &) { return true; });
        for (const std::string &name : kDeviceOptions) {
            auto value = options.find(name);
            EXPECT_TRUE(vl::Preferences::setValue(
                "queuecom.vantorel.kqd.printsettings.DeviceOption" + name,
                value == options.end() ? std::nullopt : std::optional(value->second),
                vl::kAnyApplication, vl::PrefUser::any, vl::PrefHost::current));
        }
        EXPECT_TRUE(vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::any,
                                                 vl::PrefHost::current));
        vl::SetAdministratorTest({});
    };
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        setDevice(c.device);
        std::vector<std::string> args = {"--ppd", PPD(c.ppd), "--dry-run", "--phonebook", book};
        for (const Recipient &r : c.recipients) {
            // A named recipient is written as "Name <number>", otherwise the bare number.
            std::string named = r.name.empty() ? r.number : r.name + " <" + r.number + ">";
            if (r.kind == Recipient::fax || r.kind == Recipient::ipFax)
                args.insert(args.end(), {r.kind == Recipient::fax ? "--to" : "--ipfax", named});
            else
                args.insert(args.end(),
                            {r.kind == Recipient::book ? "--book" : "--speed-dial", r.number});
            // --confirm follows its own recipient, which is where vlfax expects the repeated
            // number.
            if (r.again)
                args.insert(args.end(), {"--confirm", *r.again});
        }
        VlfaxRun run = Vlfax(args);
        if (c.answer.kind == Answer::taken) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(TicketAddresses(run.out), c.answer.text);
            // A Japanese name reaches the item whole, or cut at 36 UTF-8 bytes.
            for (const JapaneseName &n : kJapaneseNames)
                if (c.name == std::string(n.label)) {
                    // The item's {7...} field holds the base64 of the expected name bytes.
                    std::string b64(vl::Base64EncodedLength(std::strlen(n.itemName)), '\0');
                    vl::Base64Encode(reinterpret_cast<const unsigned char *>(n.itemName),
                                     std::strlen(n.itemName), b64.data());
                    EXPECT_NE(run.out.find("{7" + b64 + "}"), std::string::npos) << run.out;
                }
            continue;
        }
        // A refused case must exit with 1 and print no options.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        std::string expected = c.answer.text;
        // fieldRefuses and numberAgain answers name only the text; the message around it is built
        // here.
        if (c.answer.kind == Answer::fieldRefuses)
            expected = "does not accept \"" + c.answer.text + "\"";
        else if (c.answer.kind == Answer::numberAgain)
            expected = "repeat the number of \"" + c.answer.text + "\" with --confirm";
        // One line says why, and nothing follows it.
        size_t line = run.err.find("vlfax: ");
        // The search starts at "vlfax: ". If that is missing, line is npos and both checks fail.
        // The first newline after it must be the last character, so the refusal is a single line
        // at the end.
        EXPECT_NE(run.err.find(expected, line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n', line), run.err.size() - 1) << run.err;
    }
}

TEST_F(VlfaxTest, OptionsEndAtTwoDashesAndEverySubcommandHasHelp) {
    // As the desktop entry passes it ("send -- %f"): a document named like an option.
    std::string doc = dir.write("--help", "%PDF-1.4");
    // "--" ends the options, so the file named "--help" is taken as the document.
    VlfaxRun sent = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "0312345678", "--", doc});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.out.find("DFRecipientListCountTicket=1"), std::string::npos);
    // After "--", "--to" is a second document and is refused as such.
    VlfaxRun two = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1", "--", doc, "--to"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("one document at a time"), std::string::npos) << two.err;
    // Usage on standard output and status 0, with no display.
    for (const char *command : {"send", "setup-queue", "agent", "phonebook"}) {
        // Each subcommand, including the window ones, prints usage with status 0 under an empty
        // environment display.
        VlfaxRun help = Vlfax({"--help"}, {}, command);
        EXPECT_EQ(help.status, 0) << command << "\n" << help.err;
        EXPECT_EQ(help.out.rfind(std::string("usage: vlfax ") + command, 0), 0) << help.out;
        // With a display too: help opens no window.
        std::string shown = std::string("QT_QPA_PLATFORM=offscreen " VLFAX_PATH " ") + command +
                            " --help >/dev/null 2>&1";
        // Run with the offscreen platform so a display exists; any nonzero exit fails.
        EXPECT_EQ(std::system(shown.c_str()), 0) << command;
    }
}

// Spaces, brackets, dashes and dots are left out; the second typing may be
// written differently.
TEST_F(VlfaxTest, ANumberAsPeopleWriteItIsSentAsDialled) {
    // Two runs: the default queue, and a queue that asks for the number twice, confirmed as
    // "03.1234.5678".
    for (const auto &[ppd, confirm] :
         {std::pair<std::map<std::string, std::string>, std::vector<std::string>>{{}, {}},
          {{{"VLReEnter", "On"}}, {"--confirm", "03.1234.5678"}}}) {
        std::vector<std::string> args = {"--ppd", PPD(ppd), "--dry-run", "--to", "(03) 1234-5678"};
        args.insert(args.end(), confirm.begin(), confirm.end());
        VlfaxRun run = Vlfax(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // In both runs only digits remain: brackets, spaces, dashes and dots are dropped.
        EXPECT_NE(run.out.find("DFRecipientListItemKeyTicket0=FAEN=0312345678{20}{30}{}comment\n"),
                  std::string::npos)
            << run.out;
    }
}

// The person's language, as desktop programs choose it: refusals of the
// recipient window, of the phone book's entry rules and the usage in
// Japanese under a Japanese locale; English otherwise.
TEST_F(VlfaxTest, APersonIsAnsweredInTheirLanguage) {
    // For each locale: expected refusal texts from vlfax and vlphonebook, and the start of the
    // usage text.
    const struct {
        const char *lang;
        const char *refusedName, *outOfRange, *usage, *refusedEntry;
    } cases[] = {
        {"ja_JP.UTF-8", "宛先ウィンドウは「1{2}」を受け付けません",
         "短縮番号は 1 から 500 までです", "使い方: vlfax send [オプション]",
         "Name: 名前が長すぎます。18 文字以内にしてください"},
        {"en_US.UTF-8", "the recipient window does not accept \"1{2}\"",
         "Speed-dial numbers go from 1 to 500", "usage: vlfax send [options]",
         "Name: The name is too long: at most 18 characters"},
    };
    // Built once, before the locale changes, so the later add runs against an existing book.
    std::string book = Book();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        // With LANGUAGE, LC_ALL and LC_MESSAGES unset, LANG alone decides. The shell started by
        // popen inherits it because the command line does not set LANG.
        vl::test::ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt),
            messages("LC_MESSAGES", std::nullopt), lang("LANG", c.lang);
        VlfaxRun name = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "Tanaka <1{2}>"});
        EXPECT_EQ(name.status, 1);
        EXPECT_NE(name.err.find(c.refusedName), std::string::npos) << name.err;
        VlfaxRun range = Vlfax({"--ppd", PPD(), "--dry-run", "--speed-dial", "501"});
        EXPECT_NE(range.err.find(c.outOfRange), std::string::npos) << range.err;
        VlfaxRun help = Vlfax({"--help"});
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0) << help.out;
        std::string entry;
        // A 19-letter name, one over the 18-character limit, so vlphonebook refuses it and exits
        // nonzero. 2>&1 captures the message.
        if (FILE *pipe = popen((VL_BINARY_DIR "/panels/fax/vlphonebook add --book " + book +
                                " Name=ABCDEFGHIJKLMNOPQRS Address=0312345678 2>&1")
                                   .c_str(),
                               "r")) {
            char buffer[1024];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                entry.append(buffer, n);
            EXPECT_NE(pclose(pipe), 0);
        }
        EXPECT_NE(entry.find(c.refusedEntry), std::string::npos) << entry;
    }
}

TEST_F(VlfaxTest, ReEntryConfirmedAndSettingsThroughThePanel) {
    VlfaxRun run =
        Vlfax({"--ppd", PPD({{"VLReEnter", "On"}}), "--dry-run", "--to", "Tanaka <0312345678>",
               "--confirm", "0312345678", "--speed-dial", "7", "--confirm", "7", "--resolution",
               "superfine", "--report", "off", "--header", "off"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The account plug-in's lines come first.
    run.out.erase(0, run.out.find("com.vantorel.kqd.printsettings.DFFax"));
    // The exact dry-run listing. The typed fax number and the speed dial (7 becomes '0007',
    // printed in slash-decimal form) come in the order given, followed by the settings the panel
    // writes.
    EXPECT_EQ(run.out, "com.vantorel.kqd.printsettings.DFFaxResolutionPopupListTicket=3\n"
                       "com.vantorel.kqd.printsettings.DFTransmissionReportPopupListTicket=3\n"
                       "com.vantorel.kqd.printsettings.DFaxSendHeaderTicket=0\n"
                       "com.vantorel.kqd.printsettings.DFRecipientListCountTicket=2\n"
                       "com.vantorel.kqd.printsettings.DFRecipientPaperSizeTicket=A4\n"
                       "com.vantorel.kqd.printsettings.DFRecipientListItemKeyTicket0="
                       "FAEN=0312345678{20}{30}{7VGFuYWth}{}comment\n"
                       "com.vantorel.kqd.printsettings.DFRecipientListItemKeyTicket1=" +
                           vl::SlashDecimalEscape("FAEN='0007'{}comment") +
                           "\n"
                           "com.vantorel.kqd.printsettings.DFDelaySendDummyKeyTicket=00:00\n"
                           "VLFaxResolution=SuperFine\n"
                           "VLFaxModule=FaxMini\n");
}

TEST_F(VlfaxTest, PhonebookEntriesAndTypedRecipientsInOrder) {
    // Book entries and a typed recipient are mixed: Sato by name, Tanaka typed, then entry 2 (Ito)
    // by ID. The items must come out in that order.
    VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--phonebook", Book(), "--book", "Sato",
                          "--to", "Tanaka <0312345678>", "--book", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *item :
         {"ItemKeyTicket0=FAEN=0611112222{20}{30}{7U2F0bw==}{}comment\n",
          "ItemKeyTicket1=FAEN=0312345678{20}{30}{7VGFuYWth}{}comment\n",
          "ItemKeyTicket2=FAEN=0622223333{20}{30}{7SXRv}{}comment\n", "ListCountTicket=3\n"})
        EXPECT_NE(run.out.find(item), std::string::npos) << item << "\n" << run.out;
    // A group stands for its members; the book just opened is now the current one.
    run = Vlfax({"--ppd", PPD(), "--dry-run", "--book", "Sales"});
    // No --phonebook this time: the book opened by the previous run is used.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ListCountTicket=2\n"), std::string::npos) << run.out;
}

TEST_F(VlfaxTest, ADryRunByAnAdministratorChangesNoSharedSetting) {
    // Makes VL_NO_ADMIN_RIGHTS empty, so vlfax runs with administrator rights.
    administrator = true;
    VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("FaxModuleType"), std::string::npos) << run.out;
    // machine is never created by the fixture, so any file there would have come from this dry
    // run.
    EXPECT_FALSE(std::filesystem::exists(machine)) << "the dry run wrote the shared settings";
}

TEST_F(VlfaxTest, DryRunOptionsReadByTheFilter) {
    // O'Brien's name and the comma in his number force the escaped form. "12*" is a speed dial,
    // and --delay sets a send time.
    VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "Tanaka <0312345678>", "--to",
                          "O'Brien <+44 20, 7946>", "--speed-dial", "12*", "--delay", "07:45"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The lines as CUPS options.
    std::string options = OptionString(run.out);
    std::vector<std::string> items;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        // Every line of a successful dry run is an option.
        ASSERT_NE(eq, std::string::npos) << line;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name.find("DFRecipientListItemKeyTicket") != std::string::npos)
            items.push_back(value);
    }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].substr(0, 4), "/70/") << "a quote or comma forces the escape";

    vl::test::TempDir work;
    std::string raster = work.file("page.ras");
    WriteSampleRaster(raster, 170, 220, 20);
    // The filter reads the escaped items back, so the header holds the plain names and numbers.
    FilterRun filter = RunFilter({.options = options, .rasterFile = raster});
    ASSERT_EQ(filter.status, 0) << filter.err;
    std::vector<std::string> recipients;
    std::istringstream stream(filter.out);
    // Only the recipient rows, in the order the options gave them.
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("@PJL SET JOBATTR=\"@FAEN=", 0) == 0)
            recipients.push_back(line);
    std::string name = "O'Brien";
    EXPECT_EQ(recipients,
              (std::vector<std::string>{
                  "@PJL SET JOBATTR=\"@FAEN=0312345678{20}{30}{7VGFuYWth}{}comment\"\r",
                  "@PJL SET JOBATTR=\"@FAEN=+4420,7946{20}{30}{7TydCcmllbg==}{}comment\"\r",
                  "@PJL SET JOBATTR=\"@FAEN='012*'{}comment\"\r"}));
}

TEST_F(VlfaxTest, APasswordOnTheCommandLineIsRefused) {
    // Covers the separate-value and "=" forms, and the accounting password option.
    for (const char *option : {"--password", "--password=4321", "--account-password"}) {
        VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1", option, "4321"});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_NE(run.err.find("never taken from the command line"), std::string::npos) << run.err;
        // The refusal names --password-file as the way to give passwords.
        EXPECT_NE(run.err.find("--password-file FILE"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(VlfaxTest, SecurePrintWithAccountingReachesTheDeviceHeader) {
    std::string passwords = dir.write("passwords", "4321\nsecret9\n");
    // The passwords file gives 4321 to the secure print and secret9 to accounting.
    VlfaxRun run =
        Vlfax({"--ppd", PPD(), "--dry-run", "--to", "0312345678", "--print-type", "secure",
               "--user-id", "alice", "--document-name", "Plan", "--account-user", "bob",
               "--account-id", "A7", "--domain", "corp", "--password-file", passwords});
    ASSERT_EQ(run.status, 0) << run.err;

    vl::test::TempDir work;
    std::string raster = work.file("page.ras");
    WriteSampleRaster(raster, 170, 220, 20);
    FilterRun filter = RunFilter({.options = OptionString(run.out), .rasterFile = raster});
    ASSERT_EQ(filter.status, 0) << filter.err;
    // HOLD rows have no trailing '\r', while the quoted rows do.
    EXPECT_EQ(HeaderRows(filter.out, {"@PJL SET HOLD", "@PJL SET USERNAME", "@PJL SET JOBNAME"}),
              (std::vector<std::string>{"@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE",
                                        "@PJL SET USERNAME=\"alice\"\r",
                                        "@PJL SET HOLDENCRYPTKEY=\"" + Encrypted("4321") + "\"\r",
                                        "@PJL SET JOBNAME=\"Plan\"\r"}));
    EXPECT_EQ(HeaderRows(filter.out, {"@PJL SET JOBATTR=\"@JO", "@PJL SET JOBATTR=\"@DAID"}),
              (std::vector<std::string>{"@PJL SET JOBATTR=\"@JOAU=bob\"\r",
                                        "@PJL SET JOBATTR=\"@JOEP=" + Encrypted("secret9") + "\"\r",
                                        "@PJL SET JOBATTR=\"@JOAD=corp\"\r",
                                        "@PJL SET JOBATTR=\"@DAID=A7\"\r"}));

    // No password in the clear: not in the option listing, the messages or
    // any preference file.
    std::string everything = run.out + run.err + filter.err;
    // Only .plist files under dir are added to the search.
    for (auto &entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file() && entry.path().extension() == ".plist")
            everything += vl::test::ReadFile(entry.path().string());
    for (const char *secret : {"4321", "secret9"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;

    // This session has no secret store: the person is told once that the
    // passwords are not remembered, and the job goes on.
    const std::string note = "vlfax: note: Passwords are not remembered: ";
    // Equal first and last positions mean the note appears at most once; the next check ensures it
    // is there.
    EXPECT_EQ(run.err.find(note), run.err.rfind(note)) << run.err;
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    // A second run in the same folders gets no note, so it is given only once.
    VlfaxRun again = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1", "--print-type", "secure",
                            "--user-id", "alice", "--password-file", passwords});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("note:"), std::string::npos) << again.err;
}

TEST_F(VlfaxTest, PasswordsAreRememberedInTheSessionsKeyring) {
    vl::test::PrivateKeyring keyring;
    if (!keyring.ok())
        GTEST_SKIP() << "no private keyring: " << keyring.why();
    // vlfax now finds the private keyring's session bus instead of the missing one.
    session = keyring.environment();
    const std::string ppd = PPD();
    // Writes a one-line password file; an empty password gives a file holding only "\n".
    auto secure = [&](const std::string &password) {
        return Vlfax({"--ppd", ppd, "--dry-run", "--to", "1", "--print-type", "secure", "--user-id",
                      "alice", "--password-file", dir.write("password", password + "\n")});
    };
    // The remembered password appears in its encrypted form, not in plain text.
    const std::string remembered = "PrintTypePasswordTicketKey=" + Encrypted("4321") + "\n";

    const std::string accounting = "JBAUserPasswordTextEditTicket=" + Encrypted("secret9") + "\n";

    VlfaxRun first = Vlfax({"--ppd", ppd, "--dry-run", "--to", "1", "--print-type", "secure",
                            "--user-id", "alice", "--account-user", "bob", "--password-file",
                            dir.write("password", "4321\nsecret9\n")});
    // With a secret store present there is no "not remembered" note.
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("note:"), std::string::npos) << first.err;
    // The next job on the queue finds them with their user IDs.
    VlfaxRun next = Vlfax({"--ppd", ppd, "--dry-run", "--to", "1"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("PrintTypeUserNameTicketKey=alice\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find(remembered), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("JBAUserIDTextEditTicket=bob\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find(accounting), std::string::npos) << next.out;
    // Neither the preferences nor the keyring's files hold it in the clear.
    std::string files;
    // Every file except the password file itself, which holds the plain text on purpose.
    for (const std::string &folder : {dir.path(), keyring.keyringFolder()})
        for (auto &entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename() != "password")
                files += vl::test::ReadFile(entry.path().string());
    for (const char *secret : {"4321", "secret9"})
        EXPECT_EQ(files.find(secret), std::string::npos) << secret;

    // An empty password forgets it; the other stays.
    ASSERT_EQ(secure("").status, 0);
    VlfaxRun after = Vlfax({"--ppd", ppd, "--dry-run", "--to", "1"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out.find(remembered), std::string::npos) << after.out;
    EXPECT_NE(after.out.find(accounting), std::string::npos) << after.out;
}

// vlfax send with a private scheduler: what reaches the device.
class VlfaxCupsdTest : public VlfaxTest {
  protected:
    // Replaces the fixture's dead server path with the private scheduler's socket, and machine
    // with its etc folder.
    void SetUp() override {
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
        ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
        cupsServer = cupsd.socket();
        machine = cupsd.dir.file("etc"); // the scheduler's, with its key pair
    }
    PrivateCupsd cupsd;
    const std::string sample = vl::test::SourcePath("tests/fixtures/pages/sample.pdf");
};

TEST_F(VlfaxCupsdTest, TheDeviceGetsTheHeaderWithTheRecipientsThePagesAndTheTrailer) {
    VlfaxRun run =
        Vlfax({"--printer", "fax", "--to", "Tanaka <0312345678>", "--to", "0698765432", sample});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.rfind("fax-", 0), 0u) << run.out;
    // The job number follows "fax-" in vlfax's output.
    int job = std::atoi(run.out.c_str() + 4);
    ASSERT_GT(job, 0) << run.out;
    // Waits for completion before reading the device file.
    ASSERT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_COMPLETED));

    std::string device = vl::test::ReadFile(cupsd.deviceFile("fax"));
    // The device stream begins with the PJL universal exit and DIRECTFAX job mode.
    EXPECT_EQ(device.rfind("\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n", 0), 0u);
    EXPECT_EQ(HeaderRows(device, {"@PJL SET JOBATTR=\"@FAEN"}),
              (std::vector<std::string>{
                  "@PJL SET JOBATTR=\"@FAEN=0312345678{20}{30}{7VGFuYWth}{}comment\"\r",
                  "@PJL SET JOBATTR=\"@FAEN=0698765432{20}{30}{}comment\"\r"}));
    const std::string enter = "@PJL ENTER LANGUAGE=PDF\n";
    const std::string trailer = "\x1b%-12345X@PJL EOJ\n";
    // The PDF runs from just after the language line to the start of the trailer.
    size_t pdf = device.find(enter);
    ASSERT_NE(pdf, std::string::npos);
    ASSERT_TRUE(device.ends_with(trailer));
    pdf += enter.size();
    vl::test::TempDir work;
    std::string file =
        work.write("pages.pdf", device.substr(pdf, device.size() - trailer.size() - pdf));
    // qpdf --check must pass on the extracted PDF.
    EXPECT_EQ(std::system(("qpdf --check " + file + " >/dev/null").c_str()), 0);
    FILE *pages = popen(("qpdf --show-npages " + file).c_str(), "r");
    int count = 0;
    ASSERT_EQ(fscanf(pages, "%d", &count), 1);
    pclose(pages);
    EXPECT_EQ(count, 3) << "the pages of the file sent";
}

// Every process's command line (arguments joined by spaces), one a line.
std::string CommandLines() {
    // Lists numeric /proc entries, one per process. The NUL separators in cmdline are replaced by
    // spaces.
    std::string lines;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line = vl::test::ReadFile(entry.path().string() + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        lines += line + "\n";
    }
    return lines;
}

TEST_F(VlfaxCupsdTest, SecretsReachTheFilterSealedAndTheDeviceInItsOwnForm) {
    // All four kinds of secret, and the fax number.
    const std::string printPassword = "8642097531", accountPassword = "Acc0untPw9",
                      mailboxPassword = "8259", fcodePassword = "90817263", number = "0355501234";
    const std::string book = dir.file("secret.gap");
    const std::string tool = VL_BINARY_DIR "/panels/fax/vlphonebook";
    ASSERT_EQ(std::system((tool + " new " + book + " >/dev/null").c_str()), 0);
    // One entry carries every secret kind: a mailbox with password and an F-code with password.
    ASSERT_EQ(
        std::system((tool + " add --book " + book + " Name=Kato AddressType=0 Address=" + number +
                     " SecureorRelay=1 MailBoxId=12 MailBoxPassword=" + mailboxPassword +
                     " FCode=5566 FCodePassword=" + fcodePassword + " >/dev/null")
                        .c_str()),
        0);
    // Keeps the filter waiting for input, so its command line can be read while it runs.
    cupsd.holdFilterInput(true);
    VlfaxRun run =
        Vlfax({"--printer", "fax", "--phonebook", book, "--book", "Kato", "--print-type", "secure",
               "--user-id", "alice", "--account-user", "bob", "--password-file",
               dir.write("passwords", printPassword + "\n" + accountPassword + "\n"), sample});
    ASSERT_EQ(run.status, 0) << run.err;
    int job = std::atoi(run.out.c_str() + 4);
    ASSERT_GT(job, 0) << run.out;

    // Our filter has started and waits for its pages: its command line holds
    // the job's options as the scheduler gave them.
    const std::string filter = cupsd.dir.file("bin/vl/job_filter");
    std::string lines, filterLine;
    // Polls up to 900 times, 100 ms apart (about 90 s), for a process whose command line starts
    // with the filter's path.
    for (int i = 0; i < 900 && filterLine.empty(); ++i) {
        lines = CommandLines();
        std::istringstream all(lines);
        for (std::string line; std::getline(all, line);)
            if (line.rfind(filter + " ", 0) == 0)
                filterLine = line;
        if (filterLine.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(filterLine, "") << cupsd.log(job);
    // The print password reaches the filter only in the sealed form.
    EXPECT_NE(filterLine.find("PrintTypePasswordTicketKey=vlsealed:"), std::string::npos)
        << filterLine;
    // The scheduler's log and its copy of the job's attributes too.
    std::string kept = cupsd.log(job);
    // Spool files whose names start with 'c' are the scheduler's job control files.
    for (const auto &entry : std::filesystem::directory_iterator(cupsd.dir.file("spool")))
        if (entry.path().filename().string().rfind('c', 0) == 0)
            kept += vl::test::ReadFile(entry.path().string());
    // Neither the plain secrets, the number, nor their encrypted forms may appear in any process's
    // command line, the log or the control files.
    for (const std::string &secret :
         {printPassword, accountPassword, mailboxPassword, fcodePassword, number,
          Encrypted(printPassword), Encrypted(accountPassword), Encrypted(mailboxPassword),
          Encrypted(fcodePassword)}) {
        EXPECT_EQ(lines.find(secret), std::string::npos) << secret;
        EXPECT_EQ(kept.find(secret), std::string::npos) << secret;
    }
    // Releases the filter so the job can finish.
    cupsd.holdFilterInput(false);
    ASSERT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_COMPLETED));

    // The device gets its own cipher form, as before.
    std::string device = vl::test::ReadFile(cupsd.deviceFile("fax"));
    // Once past the filter, the device gets the same encrypted form that Encrypted builds, for all
    // four secrets.
    EXPECT_EQ(
        HeaderRows(device, {"@PJL SET HOLDENCRYPTKEY", "@PJL SET JOBATTR=\"@JOEP",
                            "@PJL SET JOBATTR=\"@FAEN"}),
        (std::vector<std::string>{"@PJL SET HOLDENCRYPTKEY=\"" + Encrypted(printPassword) + "\"\r",
                                  "@PJL SET JOBATTR=\"@JOEP=" + Encrypted(accountPassword) + "\"\r",
                                  "@PJL SET JOBATTR=\"@FAEN=" + number + "{20}{30}{40012" +
                                      Encrypted(mailboxPassword) + "}{55566}{6" +
                                      Encrypted(fcodePassword) + "}{7S2F0bw==}{}comment\"\r"}));
}

TEST_F(VlfaxCupsdTest, ARefusedRecipientSendsNothing) {
    // The braces in the number make vlfax refuse it before submitting anything.
    VlfaxRun run = Vlfax({"--printer", "fax", "--to", "1{2}", sample});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("does not accept \"1{2}\""), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    std::string jobs;
    // lpstat lists no jobs at all for the queue.
    EXPECT_EQ(cupsd.run({"lpstat", "-W", "all", "-o", "fax"}, &jobs), 0);
    EXPECT_EQ(jobs, "") << "no job was submitted";
    // The device file either does not exist or is empty.
    EXPECT_FALSE(std::filesystem::exists(cupsd.deviceFile("fax")) &&
                 std::filesystem::file_size(cupsd.deviceFile("fax")) > 0);
}

TEST_F(VlfaxTest, AccountingDetailsFromStandardInputAndThePromptAnswered) {
    VlfaxRun fixed = Vlfax(
        {"--ppd", PPD(), "--dry-run", "--to", "1", "--account-user", "bob", "--password-stdin"},
        "pass1\n");
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_NE(fixed.out.find("JBAUserIDTextEditTicket=bob\n"), std::string::npos);
    EXPECT_NE(fixed.out.find("JBAUserPasswordTextEditTicket=" + Encrypted("pass1") + "\n"),
              std::string::npos);
    // Without a password, and with a file rather than a terminal on standard input, vlfax cannot
    // prompt and exits with 1.
    EXPECT_EQ(Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1", "--account-user", "bob"}).status, 1)
        << "no password and no terminal";

    // Details stored by an earlier dialog ask for input at print time: the
    // prompt window is the one answered.
    {
        // Points this process's preferences at vlfax's configuration folder. The keys get the
        // "queue" prefix, as setDevice's keys do.
        vl::test::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
        for (auto [name, value] : {std::pair{"JBAUserInputRadioBtnReference", "1"},
                                   {"JBAUserSettingRadioBtnReference", "0"}})
            ASSERT_TRUE(vl::Preferences::setValue(
                std::string("queue") + "com.vantorel.kqd.printsettings." + name, value,
                vl::kAnyApplication, vl::PrefUser::current, vl::PrefHost::current));
        ASSERT_TRUE(vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::current,
                                                 vl::PrefHost::current));
    }
    VlfaxRun prompt = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1", "--account-user", "carol",
                             "--account-id", "A9", "--password-stdin"},
                            "pass2\n");
    ASSERT_EQ(prompt.status, 0) << prompt.err;
    // With input at print time, the details go to the JBAInput options instead of the
    // stored-setting ones.
    EXPECT_NE(prompt.out.find("JBAInputUserIDTextEditTicket=carol\n"), std::string::npos)
        << prompt.out;
    EXPECT_NE(prompt.out.find("JBAInputAccountIDTextEditTicket=A9\n"), std::string::npos);
    EXPECT_NE(prompt.out.find("JBAInputUserPasswordTextEditTicket=" + Encrypted("pass2") + "\n"),
              std::string::npos);
    // With those settings stored, a run without details is refused.
    VlfaxRun missing = Vlfax({"--ppd", PPD(), "--dry-run", "--to", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("asks for accounting details at print time"), std::string::npos)
        << missing.err;
}

} // namespace

TEST_F(VlfaxTest, TheOneMatchOfTheOfficeDirectory) {
    PrivateSlapd server;
    if (!server.ok())
        GTEST_SKIP() << server.why();
    // Writes the "office" directory settings into vlfax's configuration folder.
    server.writeSettings(dir.file("config"), "office");
    // One person: added as the typed number would be, "+81" kept, her name in kanji.
    VlfaxRun run = Vlfax({"--ppd", PPD(), "--dry-run", "--directory", "Suzuki", "--directory",
                          "花子", "--to", "0312345678"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first --directory lookup becomes item 0, ahead of the typed number.
    EXPECT_NE(run.out.find("ItemKeyTicket0=FAEN=0355550101{"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ItemKeyTicket1=FAEN=+81312345678{20}{30}{75L2Q6JekIOiKseWtkA==}"),
              std::string::npos)
        << run.out;
    // Three recipients: the two directory matches and the typed number.
    EXPECT_NE(run.out.find("ListCountTicket=3\n"), std::string::npos) << run.out;
    // On a queue that asks for numbers twice, --confirm repeats the one found.
    run = Vlfax({"--ppd", PPD({{"VLReEnter", "On"}}), "--dry-run", "--directory", "Suzuki",
                 "--confirm", "0355550101"});
    EXPECT_EQ(run.status, 0) << run.err;

    const struct {
        const char *text;
        std::vector<const char *> said;
    } refused[] = {
        {"Tanaka",
         {"2 fax numbers in the office directory match \"Tanaka\"",
          "Jiro Tanaka (Example Trading) <0311112222>",
          "Jiro Tanaka (Example Trading) <0333334444>"}},
        {"Yamada", {"no one with a fax number in the office directory matches \"Yamada\""}},
        {"*)(uid=*", {"no one with a fax number"}}};
    for (const auto &c : refused) {
        run = Vlfax({"--ppd", PPD(), "--dry-run", "--directory", c.text});
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_EQ(run.out.find("ListCountTicket"), std::string::npos) << run.out;
        for (const char *part : c.said)
            EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    }

    // SilentServer never answers, and a time limit of 1 gives the "within 1 s" refusal.
    SilentServer silent;
    vl::test::WriteFile(dir.file("config/vantorel/directories/office.conf"),
                        "uri = " + silent.uri() + "\nbase = dc=x\ntime_limit = 1\n");
    run = Vlfax({"--ppd", PPD(), "--dry-run", "--directory", "Suzuki"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("did not answer within 1 s"), std::string::npos) << run.err;
    // With the settings file removed, vlfax reports that no directory is set up.
    std::filesystem::remove(dir.file("config/vantorel/directories/office.conf"));
    run = Vlfax({"--ppd", PPD(), "--dry-run", "--directory", "Suzuki"});
    EXPECT_NE(run.err.find("no office directory is set up"), std::string::npos) << run.err;
}

namespace {

// The history's line (JSON object) of that job, or empty.
std::string HistoryLine(const std::string &json, int job) {
    // The comma after the number stops job 1 from matching "\"job\": 12,".
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"job\": " + std::to_string(job) + ",") != std::string::npos)
            return line;
    return {};
}

} // namespace

TEST_F(VlfaxCupsdTest, WaitTellsHowTheJobEndedAndTheHistoryShowsIt) {
    VlfaxRun sent = Vlfax({"--printer", "fax", "--wait", "--timeout", "120", "--to",
                           "Tanaka <0312345678>", "--to", "Sato <0698765432>", sample});
    ASSERT_EQ(sent.status, 0) << sent.err << cupsd.log();
    // The job number follows "fax-" in the output.
    int good = std::atoi(sent.out.c_str() + 4);
    EXPECT_NE(sent.out.find("fax-" + std::to_string(good) + ": handed to the printer"),
              std::string::npos)
        << sent.out;

    // A job the filter refuses, sent with plain lp.
    std::string lp;
    // The filter refuses a phone option holding letters, so this job fails.
    ASSERT_EQ(cupsd.run({"lp", "-d", "fax", "-o", "phone=12ab", "-o", "job-hold-until=no-hold",
                         cupsd.shared(sample)},
                        &lp),
              0)
        << lp;
    int bad = LpJobId(lp);
    std::string refused, all;
    // Polls up to 60 times, 500 ms apart, until the history shows the failure.
    for (int i = 0; i < 60 && refused.find("failed") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        VlfaxRun history = Vlfax({"--json"}, {}, "history");
        all = history.out + history.err;
        refused = HistoryLine(history.out, bad);
    }
    ASSERT_NE(refused, "") << all;
    EXPECT_NE(refused.find("\"state\": \"failed\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("The fax number in the phone option has a letter"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("\"number\": \"12ab\""), std::string::npos) << refused;

    VlfaxRun history = Vlfax({"--json"}, {}, "history");
    ASSERT_EQ(history.status, 0) << history.err;
    std::string line = HistoryLine(history.out, good);
    EXPECT_NE(line.find("\"state\": \"handed-to-the-printer\""), std::string::npos) << line;
    EXPECT_NE(line.find("{\"name\": \"Tanaka\", \"number\": \"0312345678\"}"), std::string::npos)
        << line;
    EXPECT_NE(line.find("Fax to Tanaka and 1 other: handed to the printer"), std::string::npos)
        << line;
    // The failing job was sent later and comes first, because the history lists the newest job
    // first.
    EXPECT_LT(history.out.find("\"job\": " + std::to_string(bad)),
              history.out.find("\"job\": " + std::to_string(good)))
        << "newest first";
    struct stat st {};
    ASSERT_EQ(stat(dir.file("data/vlfax/sent-faxes.plist").c_str(), &st), 0);
    // The journal file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The scheduler forgets both: the journal still tells how they ended.
    std::string listed;
    // Cancels and purges every job, so the scheduler keeps no record of them.
    ASSERT_EQ(cupsd.run({"cancel", "-a", "-x", "fax"}, &listed), 0) << listed;
    cupsd.run({"lpstat", "-W", "completed", "-o", "fax"}, &listed);
    ASSERT_EQ(listed.find("fax-" + std::to_string(good)), std::string::npos) << listed;
    history = Vlfax({"--json"}, {}, "history");
    line = HistoryLine(history.out, good);
    EXPECT_NE(line.find("Fax to Tanaka and 1 other: handed to the printer"), std::string::npos)
        << line;
    refused = HistoryLine(history.out, bad);
    EXPECT_NE(refused.find("\"state\": \"failed\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("The fax number in the phone option has a letter"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("\"number\": \"12ab\""), std::string::npos) << refused;

    // A queue that does not move: the wait ends with its reason, not success.
    ASSERT_EQ(cupsd.run({"cupsdisable", "-r", "the printer does not answer", "fax"}), 0);
    VlfaxRun stuck = Vlfax({"--printer", "fax", "--wait", "--to", "Tanaka <0312345678>", sample});
    EXPECT_EQ(stuck.status, 1) << stuck.out << stuck.err;
    EXPECT_NE(stuck.err.find(": not sent: the printer queue fax is stopped: the printer does not "
                             "answer"),
              std::string::npos)
        << stuck.err;
}
