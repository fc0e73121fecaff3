// The office directory: settings, escaping and numbers, and searches
// against a private slapd on loopback (StartTLS with a test CA).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "panels/fax/directory/directory_query.h"
#include "panels/fax/directory/directory_search.h"
#include "panels/fax/tests/vlphonebook_tool.h"
#include "platform/main_queue.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/private_slapd.h"

using namespace fax_test;
using vl::DirectoryAnswer;

namespace {

// Expands to a bare if statement that skips the test with the server's own reason when the private
// slapd could not be started, so write it as a statement on its own line.
#define NEED_SLAPD(server)                                                                         \
    if (!(server).ok())                                                                            \
    GTEST_SKIP() << (server).why()

// std::map::emplace never overwrites, so a key the caller passes in kv wins over the server's uri,
// base or ca_file. A parse failure is recorded as a test failure, and default settings are
// returned so the test can still run to its end.
vl::DirectorySettings Settings(const PrivateSlapd &server,
                               std::map<std::string, std::string> kv = {}) {
    kv.emplace("uri", server.uri());
    kv.emplace("base", PrivateSlapd::kBase);
    kv.emplace("ca_file", server.caFile());
    std::string error;
    auto s = vl::DirectoryFromSettings(kv, "office", &error);
    EXPECT_TRUE(s) << error;
    return s.value_or(vl::DirectorySettings{});
}

// Keeps the answer's order and any repeats, so tests compare the whole ordered list and not just a
// set of names.
std::vector<std::string> Lines(const DirectoryAnswer &a) {
    std::vector<std::string> lines;
    for (const auto &p : a.people)
        lines.push_back(vl::DirectoryPersonLine(p));
    return lines;
}

} // namespace

// The cases show the rules: spaces, hyphens, brackets, dots and slashes are dropped; a leading
// plus is kept but an inner one is dropped ("12+34" gives "1234"); an address with a scheme passes
// unchanged; text that is only punctuation gives the empty string.
TEST(DirectoryText, NumbersAreNormalisedAndFilterTextEscaped) {
    const std::pair<const char *, const char *> numbers[] = {
        {"+81 3-1234-5678", "+81312345678"},
        {"(03) 5555-0101", "0355550101"},
        {"03.1234/5678", "0312345678"},
        {" +1 (555) 010-9999 ", "+15550109999"},
        {"12+34", "1234"},
        {"sip:a@b", "sip:a@b"},
        {" - ( ) ", ""}};
    // Streaming the input after each check names the failing case in the test output.
    for (auto [in, out] : numbers)
        EXPECT_EQ(vl::NormaliseFaxNumber(in), out) << in;
    // '*', '(' and ')' each become a backslash and two upper-case hex digits, so typed text cannot
    // open or close a filter term; letters and '=' pass as they are.
    EXPECT_EQ(vl::EscapeFilterValue("*)(uid=*"), "\\2A\\29\\28uid=\\2A");
    // The explicit length 5 keeps the embedded NUL, which a plain const char* constructor would
    // stop at; the backslash and the NUL are both escaped.
    EXPECT_EQ(vl::EscapeFilterValue(std::string("a\\b\0c", 5)), "a\\5Cb\\00c");
    // A character outside ASCII is escaped one byte at a time, giving three escapes for one
    // character.
    EXPECT_EQ(vl::EscapeFilterValue("佐"), "\\E4\\BD\\90"); // UTF-8 bytes, as the rules allow
}

// Each case pairs settings with a fragment the error must contain. The empty fragment marks the
// one set of settings that must be accepted.
TEST(DirectorySettingsFile, RefusesWhatIsWrong) {
    const std::pair<std::map<std::string, std::string>, const char *> cases[] = {
        {{{"uri", "ldap://h"}, {"base", "dc=x"}}, ""},
        {{{"uri", "http://h"}, {"base", "dc=x"}}, "uri must start"},
        {{{"uri", "ldap://h"}}, "no search base"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"bind_password", "x"}}, "never kept"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"password", "x"}}, "never kept"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"size_limit", "0"}}, "size_limit"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"time_limit", "61"}}, "time_limit"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"filter", "(cn=x)"}}, "hold %s"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"fax_attribute", "fax)(x"}}, "attribute"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"tls", "none"}, {"bind_dn", "cn=a"}},
         "anonymously"},
        {{{"uri", "ldap://h"}, {"base", "dc=x"}, {"colour", "red"}}, "unknown setting"}};
    // `*why == 0` means the case expects success. For that case find("") returns 0, so the error
    // check also passes whatever the error holds.
    for (const auto &[kv, why] : cases) {
        std::string error;
        auto s = vl::DirectoryFromSettings(kv, "x", &error);
        EXPECT_EQ(s.has_value(), *why == 0) << why;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    // A null error pointer is accepted when the settings are valid.
    auto s = vl::DirectoryFromSettings(
        {{"uri", "ldaps://h"}, {"base", "dc=x"}, {"name_attributes", "displayName cn"}}, "x",
        nullptr);
    ASSERT_TRUE(s);
    // The filter requires the fax attribute to be present. It then ORs a substring match over each
    // name attribute in the configured order, then "o" and the fax attribute. The typed '*'
    // arrives escaped, so it matches a literal asterisk and not anything.
    EXPECT_EQ(vl::DirectoryFilter(*s, "a*"),
              "(&(facsimileTelephoneNumber=*)(|(displayName=*a\\2A*)(cn=*a\\2A*)(o=*a\\2A*)"
              "(facsimileTelephoneNumber=*a\\2A*)))");
}

// The machine folder comes from VL_SYSTEM_PREFERENCES_DIR and the user folder from UserFolders.
// The expected list puts machine files before user files and user files in file-name order. Each
// name is the file name without ".conf".
TEST(DirectorySettingsFile, MachineDirectoriesComeFirstAndBadFilesAreNamed) {
    UserFolders folders;
    TempDir machine;
    vl::test::ScopedEnv env("VL_SYSTEM_PREFERENCES_DIR", machine.path());
    std::filesystem::create_directories(machine.file("directories"));
    machine.write("directories/company.conf",
                  "uri = ldaps://ldap.example.com\nbase = dc=example\n");
    std::filesystem::create_directories(folders.dir().file("config/vantorel/directories"));
    folders.dir().write("config/vantorel/directories/a-mine.conf",
                        "uri = ldap://127.0.0.1\nbase = dc=mine\ntime_limit = 5\n");
    // The file has no base, so it is left out of the list and reported in problems under its file
    // name rather than failing the whole call.
    folders.dir().write("config/vantorel/directories/b-bad.conf", "uri = ldap://x\n");
    std::string problems;
    auto all = vl::ConfiguredDirectories(&problems);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "company");
    EXPECT_EQ(all[1].name, "a-mine");
    EXPECT_EQ(all[1].timeLimit, 5);
    EXPECT_NE(problems.find("b-bad.conf: no search base"), std::string::npos) << problems;
}

// A bind DN with neither a secret store nor a file gives no password. A file readable by others
// (0644) is refused, and the error suggests chmod 600. At 0600 only the first line is used, so
// "secret\nignored" gives "secret".
TEST(DirectoryPasswordFile, OnlyAPrivateFileOfTheUserIsRead) {
    TempDir dir;
    vl::DirectorySettings s;
    s.uri = "ldap://h";
    s.bindDN = "cn=fax";
    std::string error;
    EXPECT_FALSE(vl::DirectoryPassword(s, &error)); // no secret store, no file
    s.passwordFile = dir.write("pw", "secret\nignored");
    chmod(s.passwordFile.c_str(), 0644);
    EXPECT_FALSE(vl::DirectoryPassword(s, &error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
    chmod(s.passwordFile.c_str(), 0600);
    EXPECT_EQ(vl::DirectoryPassword(s, &error).value_or("?"), "secret");
    // Without a bind DN the password is the empty string even though a file is set, which means an
    // anonymous bind.
    s.bindDN.clear();
    EXPECT_EQ(vl::DirectoryPassword(s, &error).value_or("?"), "");
}

// Each case pairs typed text with the expected person lines in answer order. An entry with two fax
// numbers gives two lines. Entries without a fax number never come back, because the filter
// requires the fax attribute.
TEST(DirectorySearch, FindsPeopleWithFaxNumbersOverStartTLS) {
    PrivateSlapd server;
    NEED_SLAPD(server);
    vl::DirectorySettings s = Settings(server);
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"花子", {"佐藤 花子 (東京商事) <+81312345678>"}},
        {"hanako sato", {"佐藤 花子 (東京商事) <+81312345678>"}}, // displayName, any case
        {"Tanaka",
         {"Jiro Tanaka (Example Trading) <0311112222>",
          "Jiro Tanaka (Example Trading) <0333334444>"}},
        {"Example Trading",
         {"Ichiro Suzuki (Example Trading) <0355550101>",
          "Jiro Tanaka (Example Trading) <0311112222>",
          "Jiro Tanaka (Example Trading) <0333334444>"}},
        {"Yamada", {}}, // no fax number
        {"高橋", {}},
        // The standard schema has no rule to match fax numbers by part: a
        // number finds no one here (a directory whose schema has one does).
        {"5555", {}},
        {"*)(uid=*", {}}, // hostile text
        {"*", {}},
        {"Brown & Co", {"Alice Brown (Brown & Co) <0312340000>"}}};
    // Every case, hostile text included, must still end with status ok; refusing input is not an
    // error.
    for (const auto &[text, expected] : cases) {
        DirectoryAnswer a = vl::SearchDirectory(s, "", text);
        EXPECT_EQ(a.status, DirectoryAnswer::Status::ok) << text << ": " << a.message;
        EXPECT_EQ(Lines(a), expected) << text;
    }
    // Only the configured attributes come back.
    DirectoryAnswer a = vl::SearchDirectory(s, "", "Hanako");
    ASSERT_EQ(a.people.size(), 1u);
    EXPECT_EQ(a.people[0].mail, "hanako@example.com");
    // Mapping mail to another attribute that the entry lacks leaves mail empty rather than falling
    // back to the default attribute.
    vl::DirectorySettings noMail = Settings(server, {{"mail_attribute", "description"}});
    EXPECT_EQ(vl::SearchDirectory(noMail, "", "Hanako").people.at(0).mail, "");
    // The size limit cuts the answer and says so.
    vl::DirectorySettings one = Settings(server, {{"size_limit", "1"}});
    a = vl::SearchDirectory(one, "", "Example Trading");
    EXPECT_TRUE(a.truncated);
    EXPECT_LE(a.people.size(), 2u);
}

// Pointing ca_file at /dev/null supplies no CA. The certificate check fails at StartTLS, the
// search is never sent and no people come back.
TEST(DirectorySearch, CertificateAndBindAreChecked) {
    PrivateSlapd server;
    NEED_SLAPD(server);
    // Without the CA the server's certificate is refused: nothing is sent in clear.
    vl::DirectorySettings noCA = Settings(server);
    noCA.caFile = "/dev/null";
    DirectoryAnswer a = vl::SearchDirectory(noCA, "", "Tanaka");
    EXPECT_NE(a.status, DirectoryAnswer::Status::ok);
    EXPECT_TRUE(a.people.empty());
    EXPECT_NE(a.message.find("StartTLS"), std::string::npos) << a.message;

    // With the right password the bound search finds both lines. A wrong one gives status refused
    // and a message that names the bind.
    vl::DirectorySettings bound = Settings(server, {{"bind_dn", "cn=admin,dc=example,dc=com"}});
    EXPECT_EQ(vl::SearchDirectory(bound, "secret", "Tanaka").people.size(), 2u);
    a = vl::SearchDirectory(bound, "wrong", "Tanaka");
    EXPECT_EQ(a.status, DirectoryAnswer::Status::refused) << a.message;
    EXPECT_NE(a.message.find("bind"), std::string::npos) << a.message;
}

// The silent server never answers, so only time_limit can end the search. The 5 s wall-clock bound
// checks that a limit of 1 s is honoured and not ignored.
TEST(DirectorySearch, ServerThatNeverAnswersTimesOut) {
    SilentServer silent;
    std::string error;
    auto s = vl::DirectoryFromSettings(
        {{"uri", silent.uri()}, {"base", "dc=x"}, {"time_limit", "1"}}, "silent", &error);
    ASSERT_TRUE(s) << error;
    auto start = std::chrono::steady_clock::now();
    DirectoryAnswer a = vl::SearchDirectory(*s, "", "Tanaka");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(a.status, DirectoryAnswer::Status::timedOut) << a.message;
    EXPECT_NE(a.message.find("did not answer within 1 s"), std::string::npos) << a.message;
    EXPECT_LT(took, std::chrono::seconds(5));
    // With StartTLS off the limit still holds, so it covers the plain exchange as well as the TLS
    // step.
    s->startTLS = false;
    EXPECT_EQ(vl::SearchDirectory(*s, "", "Tanaka").status, DirectoryAnswer::Status::timedOut);
}

// Four texts typed quickly must produce one callback, for the last text only. Answers reach the
// callback only through posted tasks, which RunPostedTasks runs on this thread.
TEST(DirectoryQuery, AnswersOnTheWindowsThreadForTheLatestText) {
    PrivateSlapd server;
    NEED_SLAPD(server);
    std::vector<std::pair<std::string, size_t>> answers;
    {
        vl::DirectoryQuery query({Settings(server)},
                                 [&](const std::string &text, const DirectoryAnswer &a) {
                                     answers.emplace_back(text, a.people.size());
                                 });
        for (const char *typed : {"T", "Ta", "Tan", "Tanaka"})
            query.search(typed);
        EXPECT_TRUE(query.pending());
        // Polls up to 500 times every 10 ms, about 5 s in all, running posted tasks until the
        // query is idle.
        for (int i = 0; i < 500 && query.pending(); ++i) {
            vl::RunPostedTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(query.pending());
        // The query is destroyed before this search can answer. The later RunPostedTasks calls
        // must not reach the callback, so answers keeps its single entry.
        query.search("Suzuki");
    } // gone before its answer: nothing runs
    for (int i = 0; i < 20; ++i)
        vl::RunPostedTasks();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (std::pair<std::string, size_t>{"Tanaka", 2}));
}

// The tool takes its CA from LDAPTLS_CACERT here and prints one tab-separated line per fax number:
// name, company and fax.
TEST(VlPhonebookDirectory, SearchesTheNamedOrConfiguredDirectory) {
    PrivateSlapd server;
    NEED_SLAPD(server);
    UserFolders folders;
    {
        vl::test::ScopedEnv ca("LDAPTLS_CACERT", server.caFile());
        ToolRun r = Tool(folders, "directory search --uri " + server.uri() + " --base " +
                                      PrivateSlapd::kBase + " Tanaka");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Jiro Tanaka\tExample Trading\t0311112222\n"
                         "Jiro Tanaka\tExample Trading\t0333334444\n");
    }
    // With no directory configured and no --uri, the exit status is 1.
    EXPECT_EQ(Tool(folders, "directory search 花子").status, 1); // none set up
    server.writeSettings(folders.dir().file("config"), "office");
    // The JSON form adds mail, phone and the directory's configured name, taken from the settings
    // file written above.
    ToolRun json = Tool(folders, "directory search 花子 --json");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "[\n  {\"name\": \"佐藤 花子\", \"company\": \"東京商事\", \"fax\": "
                        "\"+81312345678\", \"mail\": \"hanako@example.com\", \"phone\": \"+81 "
                        "3-1234-0000\", \"directory\": \"office\"}\n]\n");
    // Hostile text gives an empty JSON array.
    EXPECT_EQ(Tool(folders, "directory search '*)(uid=*' --json").out, "[]\n");
    // Status 2 marks a usage error: --uri without --base, and a missing "search" word.
    EXPECT_EQ(Tool(folders, "directory search --uri ldap://x Tanaka").status, 2);
    EXPECT_EQ(Tool(folders, "directory Tanaka").status, 2);

    // Rewriting office.conf to point at the silent server makes the tool exit 1 and print the
    // time-limit message on stderr.
    SilentServer silent;
    WriteFile(folders.dir().file("config/vantorel/directories/office.conf"),
              "uri = " + silent.uri() + "\nbase = dc=x\ntime_limit = 1\n");
    ToolRun slow = Tool(folders, "directory search Tanaka");
    EXPECT_EQ(slow.status, 1);
    EXPECT_NE(slow.err.find("did not answer within 1 s"), std::string::npos) << slow.err;
}
