// "vlfax send ARGS": what a person asks for, read once for every way a fax
// leaves: the command line (recipients given), the fax dialog (none given,
// with a display) and the desktop entry ("vlfax send -- FILE"). "--" ends
// the options; every argument after it is a document.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vl {

inline constexpr int kFromPhonebook = -1; // a recipient's category: a phone book entry
inline constexpr int kFromDirectory = -2; // a recipient's category: found in the office directory

struct SendRecipient {
    // kFaxCategoryFax, kFaxCategoryIPFax, kFaxCategorySpeedDial, kFromPhonebook or kFromDirectory
    int category = 0;
    std::string entry; // a phone book entry's Id or name, or the text to search the directory for
    std::string name, number;
    std::optional<std::string> confirm; // the number typed a second time
};

struct SendRequest {
    std::vector<SendRecipient> recipients;
    std::optional<int> report, header; // item index / check state
    std::optional<std::string> resolutionChoice;
    std::optional<std::pair<int, int>> delay;
    std::string queue, ppd, file, title, phonebook;
    bool dryRun = false;
    bool wait = false; // until the job ends, at most waitSeconds (0: no limit)
    int waitSeconds = 0;
    // Print type and accounting.
    std::optional<int> printType; // list index: normal, secure, sample, delayed
    std::optional<std::string> userID, documentName, accountUser, accountID, domain;
    std::optional<std::pair<int, int>> delayPrint;
    std::string passwordFile;
    bool passwordStdin = false;
    // The cover page: its subject and message; the sender from the preferences.
    bool cover = false;
    std::string subject, message;
    // The options given that only the command line carries out.
    std::vector<std::string> commandLineOptions;
};

// Reads ARGS (without "vlfax send"): empty on success, else the usage error.
std::string ReadSendRequest(const std::vector<std::string> &args, SendRequest &req);
// What the command line and the dialog need beyond that: empty when the
// request can go that way, else the usage error.
std::string CheckForCommandLine(const SendRequest &req);
std::string CheckForDialog(const SendRequest &req);

// The usage text of "vlfax send", its options one a line.
const char *SendUsage();

} // namespace vl
