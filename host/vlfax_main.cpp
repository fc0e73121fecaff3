// vlfax: the command-line front end of the fax panels.
#include <csignal>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/phonebook_window.h"
#include "host/fax_agent.h"
#include "host/queue_setup.h"
#include "host/vlfax_send.h"
#include "platform/log.h"

namespace {

volatile sig_atomic_t stopAgent = 0;

void Usage(std::ostream &out) {
    out << "usage: vlfax send [options] [FILE]\n"
        << vl::FaxSendUsage() << "       vlfax setup-queue QUEUE [options]\n"
        << vl::SetupQueueUsage() << "       vlfax agent [options]\n"
        << vl::FaxAgentUsage() << "       vlfax phonebook [options]\n"
        << vl::PhonebookWindowUsage();
}

// Recipients on the command line, or no screen: the command line; else the dialog.
int Send(const std::vector<std::string> &rest) {
    bool recipients = false;
    for (const std::string &a : rest) {
        if (a == "--")
            break; // file names follow (the desktop entry passes them so)
        recipients |= a == "--to" || a == "--ipfax" || a == "--speed-dial" || a == "--book";
    }
    if (!recipients && vl::HasDisplay())
        return vl::RunFaxDialog(rest, std::cout, std::cerr);
    return vl::RunFaxSend(rest, std::cout, std::cerr);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        Usage(std::cout);
        return 0;
    }
    // The panels log the same failure (an administrator lookup, say) once per
    // control; a person needs to read it once.
    vl::SetLogSink([seen = std::set<std::string>()](const std::string &line) mutable {
        if (seen.insert(line).second)
            std::cerr << line << '\n';
    });
    try {
        std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
        if (!args.empty() && args[0] == "send")
            return Send(rest);
        if (!args.empty() && args[0] == "setup-queue")
            return vl::RunSetupQueue(rest, std::cout, std::cerr);
        if (!args.empty() && args[0] == "phonebook")
            return vl::RunPhonebookWindow(rest, std::cout, std::cerr);
        if (!args.empty() && args[0] == "agent") {
            // The session's end stops it between jobs.
            auto stop = [](int) { stopAgent = 1; };
            std::signal(SIGTERM, stop);
            std::signal(SIGINT, stop);
            return vl::RunFaxAgentWithDialog(rest, std::cout, std::cerr, &stopAgent);
        }
    } catch (const std::exception &e) {
        std::cerr << "vlfax: " << e.what() << "\n";
        return 1;
    }
    Usage(std::cerr);
    return 2;
}
