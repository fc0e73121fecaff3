// vlfax: the command-line front end of the fax panels.
#include <iostream>
#include <string>
#include <vector>

#include "frontend/qt/fax_dialog.h"
#include "host/vlfax_send.h"

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << "usage: vlfax send [options] [FILE]\n" << vl::FaxSendUsage();
        return 0;
    }
    if (args.empty() || args[0] != "send") {
        std::cerr << "usage: vlfax send [options] [FILE]\n" << vl::FaxSendUsage();
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Recipients on the command line, or no screen: the command line; else the dialog.
    bool recipients = false;
    for (const std::string &a : rest) {
        if (a == "--")
            break; // file names follow (the desktop entry passes them so)
        recipients |= a == "--to" || a == "--ipfax" || a == "--speed-dial" || a == "--book";
    }
    try {
        if (!recipients && vl::HasDisplay())
            return vl::RunFaxDialog(rest, std::cout, std::cerr);
        return vl::RunFaxSend(rest, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "vlfax: " << e.what() << "\n";
        return 1;
    }
}
