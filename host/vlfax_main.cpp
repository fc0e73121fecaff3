// vlfax: the command-line front end of the fax panels.
#include <iostream>
#include <string>
#include <vector>

#include "frontend/qt/fax_dialog.h"
#include "host/fax_agent.h"
#include "host/queue_setup.h"
#include "host/vlfax_send.h"

namespace {

void Usage(std::ostream &out) {
    out << "usage: vlfax send [options] [FILE]\n"
        << vl::FaxSendUsage() << "       vlfax setup-queue QUEUE [options]\n"
        << vl::SetupQueueUsage() << "       vlfax agent [options]\n"
        << vl::FaxAgentUsage();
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
    try {
        std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
        if (!args.empty() && args[0] == "send")
            return Send(rest);
        if (!args.empty() && args[0] == "setup-queue")
            return vl::RunSetupQueue(rest, std::cout, std::cerr);
        if (!args.empty() && args[0] == "agent") {
            // The windows need a desktop front end; without one no job may be
            // answered (a job must never be sent or cancelled unasked).
            std::cerr << "vlfax agent: the fax windows need the desktop front end; held jobs "
                         "stay held\n";
            return 1;
        }
    } catch (const std::exception &e) {
        std::cerr << "vlfax: " << e.what() << "\n";
        return 1;
    }
    Usage(std::cerr);
    return 2;
}
