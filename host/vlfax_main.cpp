// vlfax: the command-line front end of the fax panels.
#include <iostream>
#include <string>
#include <vector>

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
    try {
        return vl::RunFaxSend({args.begin() + 1, args.end()}, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "vlfax: " << e.what() << "\n";
        return 1;
    }
}
