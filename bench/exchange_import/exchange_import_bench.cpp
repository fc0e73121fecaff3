// vCard and LDIF import of large files, as `vlphonebook import --dry-run` runs it: reading,
// checking every card and building the book, nothing saved.
//
//   exchange_import_bench make vcard|ldif MB FILE   writes a file of about MB megabytes
//   exchange_import_bench import FILE               imports it once into an empty book and prints
//                                                   the time and the process's peak memory
//
// The file is the shape that costs a reader most for its size: 9000 contacts (within the book's
// limit) of many short lines each, and a group naming the first contact 2000 times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "platform/ui_driver.h"

namespace {

constexpr int kContacts = 9000;

std::string Make(bool vcard, double megabytes) {
    const size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
    // Short lines of properties the book does not keep fill each contact to its share.
    const size_t perContact = target / kContacts;
    std::string out = vcard ? "" : "version: 1\n";
    for (int i = 1; i <= kContacts; ++i) {
        std::string n = std::to_string(i);
        std::string c = vcard ? "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c" + n + "\r\nFN:Person " + n +
                                    "\r\nTEL;TYPE=FAX:03" + n + "\r\n"
                              : "\ndn: uid=c" + n + "\ncn: Person " + n +
                                    "\nfacsimileTelephoneNumber: 03" + n + "\n";
        const std::string filler = vcard ? "X-A:1\r\n" : "x: 1\n";
        while (c.size() + filler.size() + 16 < perContact)
            c += filler;
        out += c + (vcard ? "END:VCARD\r\n" : "");
    }
    std::string members;
    for (int k = 0; k < 2000; ++k)
        members += vcard ? "MEMBER:c1\r\n" : "member: uid=c1\n";
    out += vcard ? "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n" + members +
                       "END:VCARD\r\n"
                 : "\ndn: cn=team\nobjectClass: groupOfNames\ncn: Team\n" + members;
    return out;
}

} // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) {
        std::ofstream(argv[4], std::ios::binary)
            << Make(std::string(argv[2]) == "vcard", std::atof(argv[3]));
        return 0;
    }
    if (mode != "import" || argc != 3) {
        std::fprintf(stderr,
                     "usage: exchange_import_bench make vcard|ldif MB FILE | import FILE\n");
        return 2;
    }
    vl::NullDriver driver;
    vl::ScopedUIDriver use(driver);
    FaxPhonebookModel model; // empty, never saved: the dry run needs no folders
    auto start = std::chrono::steady_clock::now();
    vl::ImportReport r = vl::ImportContactsFile(model, argv[2], true);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %d added, %d groups, %d refused; %.0f ms, peak %ld MB\n", argv[2], r.added,
                r.groupsAdded, r.refused, ms, usage.ru_maxrss / 1024);
    return 0;
}
