// vlfax: sends faxes through the fax panels (the command line or the dialog),
// sets up fax queues, answers held jobs (the agent), shows the phone book.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "frontend/qt/fax_dialog.h"
#include "platform/localization.h"
#include "platform/preferences.h"
#include "vlfax/agent.h"
#include "vlfax/fax_history.h"
#include "vlfax/phonebook_command.h"
#include "vlfax/send_command.h"
#include "vlfax/send_dialog.h"
#include "vlfax/sender_command.h"
#include "vlfax/setup_queue_command.h"

namespace {

volatile sig_atomic_t stopAgent = 0;

using Args = std::vector<std::string>;

// Recipients given, or no screen: the command line; else the dialog.
int Send(const Args &args) {
    vl::SendRequest req;
    if (std::string usage = vl::ReadSendRequest(args, req); !usage.empty()) {
        std::cerr << "vlfax send: " << usage << "\n" << vl::Tr(vl::SendUsage());
        return 2;
    }
    // A dry run shows a job; it changes no setting shared by all users.
    vl::Preferences::HoldMachineWideWrites(req.dryRun);
    if (req.recipients.empty() && vl::HasDisplay())
        return vl::RunFaxDialog(req, std::cout, std::cerr);
    return vl::RunFaxSend(req, std::cout, std::cerr);
}

int Agent(const Args &args) {
    // The session's end stops it, a dialog open or not.
    vl::StopAgentOnSignals(&stopAgent);
    return vl::RunFaxAgentWithDialog(args, std::cout, std::cerr, &stopAgent);
}

struct Subcommand {
    const char *name, *synopsis;
    const char *(*usage)();
    int (*run)(const Args &);
};

const Subcommand kSubcommands[] = {
    {"send", vl::TrLater("send [options] [--] [FILE]"), vl::SendUsage, Send},
    {"setup-queue", vl::TrLater("setup-queue QUEUE [options]"), vl::SetupQueueUsage,
     [](const Args &a) { return vl::RunSetupQueue(a, std::cout, std::cerr); }},
    {"agent", vl::TrLater("agent [options]"), vl::FaxAgentUsage, Agent},
    {"history", vl::TrLater("history [--json]"), vl::FaxHistoryUsage,
     [](const Args &a) { return vl::RunFaxHistory(a, std::cout, std::cerr); }},
    {"phonebook", vl::TrLater("phonebook [options]"), vl::PhonebookWindowUsage,
     [](const Args &a) { return vl::RunPhonebookWindow(a, std::cout, std::cerr); }},
    {"sender", vl::TrLater("sender [options]"), vl::SenderUsage,
     [](const Args &a) { return vl::RunSender(a, std::cout, std::cerr); }},
};

// Terminal columns of a UTF-8 text: other than ASCII, characters take two.
size_t Columns(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += c < 0x80 ? 1 : (c & 0xC0) == 0xC0 ? 2 : 0;
    return n;
}

void Usage(std::ostream &out, const Subcommand *only = nullptr) {
    std::string lead = vl::Tr("usage: ");
    for (const Subcommand &s : kSubcommands) {
        if (only && only != &s)
            continue;
        out << lead << "vlfax " << vl::Tr(s.synopsis) << "\n" << vl::Tr(s.usage());
        lead = std::string(Columns(lead), ' ');
    }
}

// "--help" before any "--".
bool AsksForHelp(const Args &args) {
    for (const std::string &a : args) {
        if (a == "--")
            return false;
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    Args args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        Usage(std::cout);
        return 0;
    }
    for (const Subcommand &s : kSubcommands) {
        if (args.empty() || args[0] != s.name)
            continue;
        Args rest(args.begin() + 1, args.end());
        if (AsksForHelp(rest)) {
            Usage(std::cout, &s);
            return 0;
        }
        try {
            return s.run(rest);
        } catch (const std::exception &e) {
            std::cerr << "vlfax: " << e.what() << "\n";
            return 1;
        }
    }
    Usage(std::cerr);
    return 2;
}
