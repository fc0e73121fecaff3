/*
 * Sets a CUPS queue up as a fax queue from the command-line arguments given to RunSetupQueue. The
 * arguments are checked first; with both a device and a PPD, lpadmin creates or changes the queue
 * and enables it. Then the scheduler's cupsd.conf is fetched over HTTP, and when its opening line
 * is missing the FaxPolicyBlock text is appended, uploaded and the scheduler waited for. Last,
 * lpadmin puts the hold, the error policy, the op policy and the noted description on the queue.
 */
#include "host/queue_setup.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so each program runs with this program's environment.
extern char **environ;

namespace vl {

namespace {

const char *const kUsage = "  QUEUE               the queue to set up\n"
                           "  --device URI        create the queue with this device...\n"
                           "  --ppd FILE          ...and this PPD\n";

// CUPS's own rule for queue names, and no leading "-" for lpadmin.
bool IsQueueName(const std::string &name) {
    // Up to 127 bytes, and no leading '-', which lpadmin would read as an option: "fax-1" passes,
    // "-fax" fails.
    if (name.empty() || name.size() > 127 || name[0] == '-')
        return false;
    // Control bytes and space, DEL and every non-ASCII byte, and the five quoting and path
    // characters each reject the name: "my fax" fails at the space.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7f || c == '/' || c == '\\' || c == '#' || c == '\'' || c == '"')
            return false;
    return true;
}

// The scheduler's configuration through IPP; empty on failure.
bool GetServerConfig(std::string *text, std::string *error) {
    // cupsGetFd writes into a descriptor, so the file goes through a mkstemp temporary file, read
    // back by its path and unlinked on both outcomes.
    char path[] = "/tmp/vlfax-cupsd.conf.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    http_status_t status = cupsGetFd(CUPS_HTTP_DEFAULT, "/admin/conf/cupsd.conf", fd);
    close(fd);
    bool ok = status == HTTP_STATUS_OK;
    if (ok) {
        FILE *f = fopen(path, "r");
        char block[4096];
        size_t n;
        while (f && (n = fread(block, 1, sizeof block, f)) > 0)
            text->append(block, n);
        if (f)
            fclose(f);
    } else {
        *error = std::string("cannot read the scheduler's configuration: ") + httpStatus(status);
    }
    unlink(path);
    return ok;
}

bool PutServerConfig(const std::string &text, std::string *error) {
    char path[] = "/tmp/vlfax-cupsd.conf.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    // A short write leaves status HTTP_STATUS_ERROR, so nothing is uploaded.
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // Rewound so cupsPutFd sends the file from its first byte, not from where the write ended.
    lseek(fd, 0, SEEK_SET);
    http_status_t status =
        written ? cupsPutFd(CUPS_HTTP_DEFAULT, "/admin/conf/cupsd.conf", fd) : HTTP_STATUS_ERROR;
    close(fd);
    unlink(path);
    if (status == HTTP_STATUS_CREATED || status == HTTP_STATUS_OK)
        return true;
    *error = std::string("cannot change the scheduler's configuration: ") + httpStatus(status);
    return false;
}

// The scheduler restarts after a new configuration: wait until it answers.
void WaitForScheduler() {
    // At most 100 tries, 100 ms apart, each connect waiting up to 1000 ms; after that the caller
    // goes on whether or not the scheduler answered.
    for (int i = 0; i < 100; ++i) {
        ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr);
        if (http) {
            ippDelete(cupsDoRequest(http, request, "/"));
            httpClose(http);
            // Any success, and not-found (no default destination), show the scheduler is
            // answering.
            if (cupsLastError() <= IPP_STATUS_ERROR_NOT_FOUND)
                return;
        } else {
            ippDelete(request);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The queue's description with the note, once.
std::string DescriptionWithNote(const std::string &queue) {
    std::string info;
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr)) {
        if (const char *v = cupsGetOption("printer-info", dest->num_options, dest->options))
            info = v;
        cupsFreeDests(1, dest);
    }
    // A note already there leaves the description unchanged, so running the set-up again never
    // adds it twice.
    if (info.find(kWaitNote) != std::string::npos)
        return info;
    // Example for queue "fax": no description or "fax" gives "fax: jobs wait here for their fax
    // recipients"; "Office" gives "Office (jobs wait here for their fax recipients)".
    return info.empty() || info == queue ? queue + ": " + kWaitNote : info + " (" + kWaitNote + ")";
}

} // namespace

std::string FaxPolicyBlock() {
    // JobPrivateValues all hides every job value from all but the owner and system users. Creating
    // and validating jobs is open, other job operations need the owner or a system user, queue
    // administration needs an authenticated system user, and Limit All lets the rest through.
    return std::string("<Policy ") + kFaxPolicyName +
           ">\n"
           "  JobPrivateAccess default\n"
           "  JobPrivateValues all\n"
           "  SubscriptionPrivateAccess default\n"
           "  SubscriptionPrivateValues default\n"
           "  <Limit Create-Job Print-Job Print-URI Validate-Job>\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs "
           "Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription "
           "Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job "
           "Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>\n"
           "    Require user @OWNER @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class "
           "CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices>\n"
           "    AuthType Default\n"
           "    Require user @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer "
           "Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer "
           "Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job "
           "Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>\n"
           "    AuthType Default\n"
           "    Require user @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit Cancel-Job CUPS-Authenticate-Job>\n"
           "    Require user @OWNER @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit All>\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "</Policy>\n";
}

int RunProgram(const std::vector<std::string> &argv) {
    std::vector<char *> list;
    for (const std::string &a : argv)
        list.push_back(const_cast<char *>(a.c_str()));
    list.push_back(nullptr);
    pid_t pid;
    // posix_spawnp looks argv[0] up in PATH; the pointers into argv's strings stay valid until the
    // child has been waited for.
    if (posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ) != 0)
        return -1;
    int status = 0;
    // Retried when a signal interrupts the wait; any other failure answers -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal answers -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char *SetupQueueUsage() {
    return kUsage;
}

int RunSetupQueue(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    std::string queue, device, ppd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if ((a == "--device" || a == "--ppd") && i + 1 < args.size()) {
            (a == "--device" ? device : ppd) = args[++i];
        } else if (a.rfind("--", 0) != 0 && queue.empty()) {
            queue = a;
        } else {
            err << "vlfax setup-queue: unexpected argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!IsQueueName(queue)) {
        err << "vlfax setup-queue: give a queue name (letters, digits, no spaces or /#'\")\n"
            << kUsage;
        return 2;
    }
    if (device.empty() != ppd.empty()) {
        err << "vlfax setup-queue: --device and --ppd go together\n" << kUsage;
        return 2;
    }
    // Every call names the queue with -p; a nonzero exit is reported with its status, which is -1
    // when lpadmin did not run.
    auto lpadmin = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = {"lpadmin", "-p", queue};
        argv.insert(argv.end(), more.begin(), more.end());
        int status = RunProgram(argv);
        if (status != 0)
            err << "vlfax setup-queue: lpadmin failed (" << status << ")\n";
        return status == 0;
    };
    // -E enables the queue and makes it accept jobs once -v and -P have set its device and PPD.
    if (!device.empty() && !lpadmin({"-E", "-v", device, "-P", ppd}))
        return 1;

    std::string config, error;
    if (!GetServerConfig(&config, &error)) {
        err << "vlfax setup-queue: " << error << "\n";
        return 1;
    }
    // The block is found by its exact opening line; when it is there, the file is left alone and
    // the scheduler is not restarted.
    if (config.find(std::string("<Policy ") + kFaxPolicyName + ">") == std::string::npos) {
        if (!config.empty() && config.back() != '\n')
            config += '\n';
        if (!PutServerConfig(config + FaxPolicyBlock(), &error)) {
            err << "vlfax setup-queue: " << error << "\n";
            return 1;
        }
        // The next lpadmin names the policy, so it must find the scheduler answering with the new
        // file loaded.
        WaitForScheduler();
    }
    if (!lpadmin({"-o", "job-hold-until-default=indefinite", "-o", "printer-error-policy=abort-job",
                  "-o", std::string("printer-op-policy=") + kFaxPolicyName, "-D",
                  DescriptionWithNote(queue)}))
        return 1;
    out << queue << ": jobs wait for their fax recipients (vlfax agent); job values are "
        << "private to their owner\n";
    return 0;
}

} // namespace vl
