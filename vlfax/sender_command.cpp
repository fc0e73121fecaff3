/*
 * Shows or sets the sender's details that the cover page takes. RunSender loads the stored
 * CoverSender and applies the arguments as option-value pairs through kFields' member pointers. It
 * saves only when arguments were given, then prints all five fields with kFields' labels.
 */
#include "vlfax/sender_command.h"

#include <algorithm>

#include "host/cover_settings.h"

namespace vl {
namespace {

// option       field                 shown as
const struct {
    const char *option;
    std::string CoverSender::*field;
    const char *label;
} kFields[] = {
    {"--name", &CoverSender::name, "Name"},     {"--company", &CoverSender::company, "Company"},
    {"--fax", &CoverSender::fax, "Fax"},        {"--phone", &CoverSender::phone, "Phone"},
    {"--email", &CoverSender::email, "E-mail"},
};

} // namespace

const char *SenderUsage() {
    return "  (no options)                            show the sender's details of the cover page\n"
           "  --name TEXT, --company TEXT, --fax TEXT, --phone TEXT, --email TEXT\n"
           "                                          set them (an empty TEXT clears one)\n";
}

int RunSender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    CoverSender sender = LoadCoverSender();
    // Arguments go in pairs, as in "--name Ann --fax 0123". A value is taken as it stands, even an
    // empty one or one starting with "--", and a bad pair returns 2 before anything is saved.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        auto f = std::find_if(std::begin(kFields), std::end(kFields),
                              [&](const auto &row) { return args[i] == row.option; });
        if (f == std::end(kFields)) {
            err << "vlfax sender: unknown option " << args[i] << "\n" << SenderUsage();
            return 2;
        }
        if (i + 1 >= args.size()) {
            err << "vlfax sender: " << args[i] << " needs a value\n" << SenderUsage();
            return 2;
        }
        sender.*f->field = args[i + 1];
    }
    if (!args.empty()) {
        std::string error;
        if (!SaveCoverSender(sender, &error)) {
            err << "vlfax sender: " << error << "\n";
            return 1;
        }
    }
    // Prints the values held in memory: the ones just saved, or as loaded when no arguments were
    // given.
    for (const auto &f : kFields)
        out << f.label << ": " << sender.*f.field << "\n";
    return 0;
}

} // namespace vl
