/*
 * Reads the arguments of "vlfax send" into a SendRequest and decides which way the request can go.
 * ReadSendRequest walks the arguments once: it handles flags inline, and every option that takes a
 * value is first checked by IsValueOption and then applied by ParseValueOption. ParseValueOption
 * stores plain text through the member-pointer tables and handles recipients and choices itself.
 * Options the dialog cannot carry out are recorded in commandLineOptions, which CheckForDialog
 * refuses; CheckForCommandLine asks for recipients and exactly one of queue or PPD. Each function
 * answers an empty string on success, else the first usage error met.
 */
#include "vlfax/send_request.h"

#include <algorithm>
#include <cstdio>

#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/localization.h"

namespace vl {

namespace {

// ---- Arguments ----------------------------------------------------------------------

const char *const kUsage = TrLater(
    "  --to NUMBER | --to \"NAME <NUMBER>\"      a fax number\n"
    "  --ipfax ADDRESS | --ipfax \"NAME <ADDRESS>\" an IP fax address\n"
    "  --speed-dial NUMBER                     a speed-dial number of the device\n"
    "  --book ID-OR-NAME                       an individual or group of the phone book\n"
    "  --directory TEXT                        the one person with a fax number the office\n"
    "                                          directory finds by TEXT (name, company or number)\n"
    "  --phonebook FILE                        the phone book to pick from; like Open in\n"
    "                                          the phone book window, it becomes current\n"
    "  --confirm NUMBER                        the preceding number typed again, for\n"
    "                                          queues that ask for every number twice\n"
    "  --resolution normal|fine|superfine|ultrafine\n"
    "  --report on|onerror|off                 transmission report\n"
    "  --header on|off                         send header\n"
    "  --delay HH:MM                           send later (today, or tomorrow when past)\n"
    "  --printer QUEUE | --ppd FILE            the fax queue, or a PPD (with --dry-run)\n"
    "  --title TITLE                           the job's title\n"
    "  --dry-run                               print the job's options, send nothing\n"
    "  --wait                                  wait for the job to end and tell how: exit 0\n"
    "                                          only when it was handed to the printer\n"
    "  --timeout SECONDS                       with --wait: give up waiting after that long\n"
    "  --cover                                 a cover page first (the sender's details:\n"
    "                                          vlfax sender)\n"
    "  --subject TEXT, --message TEXT          the cover page's subject and message\n"
    "  --print-type normal|secure|sample|delayed\n"
    "  --user-id ID                            user ID of a secure or sample print\n"
    "  --document-name NAME                    the name the device shows (default: automatic)\n"
    "  --delay-print HH:MM                     start time of a delayed print\n"
    "  --account-user ID, --account-id ID, --domain NAME\n"
    "                                          job accounting details\n"
    "  --password-file FILE | --password-stdin passwords, one a line: the secure print\n"
    "                                          password first, then the accounting one;\n"
    "                                          without either they are asked on the terminal\n");

const char *const kPasswordOnCommandLine =
    TrLater("a password is never taken from the command line (other users can read it): give it "
            "in a file with --password-file FILE, on standard input with --password-stdin, or type "
            "it when asked");

// Only the exact form HH:MM passes: the size must be 5 and sscanf must fill just two fields, so
// "7:05" and "07:05x" are refused, while "21:30" gives {21, 30}.
std::optional<std::pair<int, int>> ParseTime(const std::string &v) {
    int h = -1, m = -1;
    char extra = 0;
    if (std::sscanf(v.c_str(), "%2d:%2d%c", &h, &m, &extra) != 2 || v.size() != 5 || h < 0 ||
        h > 23 || m < 0 || m > 59)
        return std::nullopt;
    return std::pair{h, m};
}

// "NAME <NUMBER>" or "NUMBER".
SendRecipient ParseRecipient(int category, const std::string &text) {
    SendRecipient r;
    r.category = category;
    // The last '<' splits the text when it ends in '>': "Ann Lee <0123 456>" gives name "Ann Lee",
    // trailing spaces dropped, and number "0123 456". Anything else, such as "0123", is all number
    // with an empty name.
    size_t open = text.rfind('<');
    if (open != std::string::npos && text.size() > open + 1 && text.back() == '>') {
        r.number = text.substr(open + 1, text.size() - open - 2);
        r.name = text.substr(0, open);
        while (!r.name.empty() && r.name.back() == ' ')
            r.name.pop_back();
    } else {
        r.number = text;
    }
    return r;
}

// The position of value among words, matched exactly and with case: "onerror" in {on, onerror,
// off} gives 1. The request stores these positions, as a list item index or, for --header, a check
// state with off 0 and on 1.
std::optional<int> Choice(const std::string &value, std::initializer_list<const char *> words) {
    int i = 0;
    for (const char *w : words) {
        if (value == w)
            return i;
        ++i;
    }
    return std::nullopt;
}

// Options whose value is kept as it stands.
const std::pair<const char *, std::string SendRequest::*> kTextOptions[] = {
    {"--phonebook", &SendRequest::phonebook}, {"--password-file", &SendRequest::passwordFile},
    {"--printer", &SendRequest::queue},       {"--ppd", &SendRequest::ppd},
    {"--title", &SendRequest::title},         {"--subject", &SendRequest::subject},
    {"--message", &SendRequest::message}};
const std::pair<const char *, std::optional<std::string> SendRequest::*> kOptionalTextOptions[] = {
    {"--user-id", &SendRequest::userID},
    {"--document-name", &SendRequest::documentName},
    {"--account-user", &SendRequest::accountUser},
    {"--account-id", &SendRequest::accountID},
    {"--domain", &SendRequest::domain}};
// Options that each add a typed recipient.
const std::pair<const char *, int> kRecipientOptions[] = {{"--to", kFaxCategoryFax},
                                                          {"--ipfax", kFaxCategoryIPFax},
                                                          {"--speed-dial", kFaxCategorySpeedDial}};

// Answers a pointer to the second member of the row whose option matches, or null. For the
// member-pointer tables that is a pointer to a member pointer, hence req.**field in
// ParseValueOption.
template <typename Table> auto Lookup(const Table &table, const std::string &option) {
    auto it = std::find_if(std::begin(table), std::end(table),
                           [&](const auto &row) { return option == row.first; });
    return it == std::end(table) ? nullptr : &it->second;
}

// Every option that ParseValueOption handles must appear in a table or in kOthers: ReadSendRequest
// refuses any other as unknown before its value is read.
bool IsValueOption(const std::string &a) {
    static const char *const kOthers[] = {"--book",       "--directory",   "--confirm",
                                          "--resolution", "--report",      "--header",
                                          "--delay",      "--delay-print", "--print-type"};
    return Lookup(kTextOptions, a) || Lookup(kOptionalTextOptions, a) ||
           Lookup(kRecipientOptions, a) ||
           std::find(std::begin(kOthers), std::end(kOthers), a) != std::end(kOthers);
}

// An option with its value: empty on success, else the usage error.
std::string ParseValueOption(const std::string &a, const std::string &v, SendRequest &req) {
    if (auto field = Lookup(kTextOptions, a)) {
        req.**field = v;
    } else if (auto field = Lookup(kOptionalTextOptions, a)) {
        req.**field = v;
    } else if (auto category = Lookup(kRecipientOptions, a)) {
        req.recipients.push_back(ParseRecipient(*category, v));
    } else if (a == "--book") {
        SendRecipient r;
        r.category = kFromPhonebook;
        r.entry = v;
        req.recipients.push_back(r);
    } else if (a == "--directory") {
        SendRecipient r;
        r.category = kFromDirectory;
        r.entry = v;
        req.recipients.push_back(r);
    } else if (a == "--confirm") {
        // A confirmation belongs to the recipient just before it, once only. It is refused when no
        // recipient came before, when that recipient is already confirmed, or when it is a phone
        // book entry; a directory recipient may take one.
        if (req.recipients.empty() || req.recipients.back().confirm ||
            req.recipients.back().category == kFromPhonebook)
            return Tr(
                "--confirm repeats the number of the --to, --ipfax, --speed-dial or --directory "
                "before it");
        req.recipients.back().confirm = v;
    } else if (a == "--resolution") {
        // Indexed by the same position as the lower-case words, so "superfine" stores "SuperFine".
        static const char *const kChoices[] = {"Normal", "Fine", "SuperFine", "UltraFine"};
        auto c = Choice(v, {"normal", "fine", "superfine", "ultrafine"});
        if (!c)
            return Tr("--resolution takes normal, fine, superfine or ultrafine");
        req.resolutionChoice = kChoices[*c];
    } else if (a == "--report") {
        if (!(req.report = Choice(v, {"on", "onerror", "off"})))
            return Tr("--report takes on, onerror or off");
    } else if (a == "--header") {
        if (!(req.header = Choice(v, {"off", "on"})))
            return Tr("--header takes on or off");
    } else if (a == "--delay" || a == "--delay-print") {
        // time refers to the field the option names, so both options share one parse and one
        // error.
        auto &time = a == "--delay" ? req.delay : req.delayPrint;
        if (!(time = ParseTime(v)))
            return Tr("%1 takes a time HH:MM (00:00 to 23:59)", {a});
    } else if (a == "--print-type") {
        if (!(req.printType = Choice(v, {"normal", "secure", "sample", "delayed"})))
            return Tr("--print-type takes normal, secure, sample or delayed");
    } else {
        return Tr("unknown option %1", {a});
    }
    return {};
}

} // namespace

std::string ReadSendRequest(const std::vector<std::string> &args, SendRequest &req) {
    bool files = false; // after "--" every argument is a document
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Any argument not starting with "--", and any argument after "--", is the document; a
        // second one is refused. A single-dash argument such as "-x" counts as a file.
        if (files || a.rfind("--", 0) != 0) {
            if (!req.file.empty())
                return Tr("one document at a time");
            req.file = a;
        } else if (a == "--") {
            files = true;
        } else if ((a.rfind("--password", 0) == 0 && a != "--password-file" &&
                    a != "--password-stdin") ||
                   a.rfind("--account-password", 0) == 0) {
            // Any option beginning with --password, other than the two that name a source, and any
            // beginning with --account-password is refused before a value is read, so
            // "--password=x" is caught too.
            return Tr(kPasswordOnCommandLine);
        } else if (a == "--dry-run") {
            req.dryRun = true;
        } else if (a == "--wait") {
            req.wait = true;
            // --wait, --timeout, --cover and --password-stdin are recorded as command-line
            // options; --dry-run is not, since the dialog request carries it too.
            req.commandLineOptions.push_back(a);
        } else if (a == "--timeout") {
            // The next argument is taken whatever it is, so "--timeout --wait" fails the digit
            // check. At most six digits keep stoi in range, and 0 is refused: "90" stores 90, and
            // a nonzero waitSeconds later shows that --timeout was given.
            const std::string v = i + 1 < args.size() ? args[++i] : "";
            if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != v.npos ||
                (req.waitSeconds = std::stoi(v)) < 1)
                return "--timeout takes 1 to 999999 seconds";
            req.commandLineOptions.push_back(a);
        } else if (a == "--cover") {
            req.cover = true;
            req.commandLineOptions.push_back(a);
        } else if (a == "--password-stdin") {
            req.passwordStdin = true;
            req.commandLineOptions.push_back(a);
        } else {
            if (!IsValueOption(a))
                return Tr("unknown option %1", {a});
            if (i + 1 >= args.size())
                return Tr("%1 needs a value", {a});
            if (std::string error = ParseValueOption(a, args[++i], req); !error.empty())
                return error;
            // The queue, PPD and title go into the dialog request too, so they are not recorded;
            // every other value option is.
            if (a != "--printer" && a != "--ppd" && a != "--title")
                req.commandLineOptions.push_back(a);
        }
    }
    // These checks need the whole argument list, so they run after the loop, and the first that
    // fails is the answer. A dry run may go without a document.
    if (!req.cover && (!req.subject.empty() || !req.message.empty()))
        return "--subject and --message are for the cover page: give --cover too";
    if (req.passwordStdin && !req.passwordFile.empty())
        return Tr("give either --password-file FILE or --password-stdin");
    if (!req.dryRun && req.ppd.size())
        return Tr("--ppd can only be used with --dry-run: a job needs a queue");
    if (!req.dryRun && req.file.empty())
        return Tr("no document to send");
    if (req.waitSeconds && !req.wait)
        return Tr("--timeout goes with --wait");
    return {};
}

std::string CheckForCommandLine(const SendRequest &req) {
    if (req.recipients.empty())
        return Tr("no recipient: give --to, --ipfax, --speed-dial, --book or --directory");
    // Equal emptiness means both or neither were given; exactly one must be.
    if (req.queue.empty() == req.ppd.empty())
        return Tr("give either --printer QUEUE or --ppd FILE");
    return {};
}

std::string CheckForDialog(const SendRequest &req) {
    // The error names the first of them in argument order.
    if (!req.commandLineOptions.empty())
        return Tr("%1 is for the command line: give recipients too",
                  {req.commandLineOptions.front()});
    return {};
}

const char *SendUsage() {
    return kUsage;
}

} // namespace vl
