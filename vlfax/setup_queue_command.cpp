/*
 * Runs "vlfax setup-queue". It reads a queue name and an optional device and PPD, checks them,
 * makes sure the machine's key pair exists, then sets the queue up as a fax queue. Usage errors
 * return 2 together with the usage text; a failed key pair or queue setup returns 1 with its
 * error.
 */
#include "vlfax/setup_queue_command.h"

#include <ostream>

#include "host/scheduler_queue.h"
#include "platform/localization.h"
#include "platform/sealed_value.h"

namespace vl {

namespace {

const char *const kUsage = TrLater("  QUEUE               the queue to set up\n"
                                   "  --device URI        create the queue with this device...\n"
                                   "  --ppd FILE          ...and this PPD\n");

} // namespace

const char *SetupQueueUsage() {
    return kUsage;
}

int RunSetupQueue(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    std::string queue, device, ppd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // --device and --ppd take the next argument, and the first argument not starting with "--"
        // is the queue. A second queue name, an unknown option or an option without a value is a
        // usage error.
        if ((a == "--device" || a == "--ppd") && i + 1 < args.size()) {
            (a == "--device" ? device : ppd) = args[++i];
        } else if (a.rfind("--", 0) != 0 && queue.empty()) {
            queue = a;
        } else {
            err << "vlfax setup-queue: " << Tr("unexpected argument %1", {a}) << "\n" << Tr(kUsage);
            return 2;
        }
    }
    if (!IsQueueName(queue)) {
        err << "vlfax setup-queue: "
            << Tr("give a queue name (letters, digits, no spaces or /#'\")") << "\n"
            << Tr(kUsage);
        return 2;
    }
    // Both or neither must be given, since the queue is only created with the two together.
    if (device.empty() != ppd.empty()) {
        err << "vlfax setup-queue: " << Tr("--device and --ppd go together") << "\n" << Tr(kUsage);
        return 2;
    }
    std::string error;
    // The machine's key pair: the secrets of the queue's jobs are sealed to it.
    if (!EnsureSealKeyPair(&error)) {
        err << "vlfax setup-queue: " << error << "\n";
        return 1;
    }
    if (!SetUpFaxQueue(queue, device, ppd, &error)) {
        err << "vlfax setup-queue: " << error << "\n";
        return 1;
    }
    out << Tr("%1: jobs wait for their fax recipients (vlfax agent); only their owner, known by "
              "the scheduler's local socket, sees or changes them",
              {queue})
        << "\n";
    return 0;
}

} // namespace vl
