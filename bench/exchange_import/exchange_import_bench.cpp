// vCard and LDIF import of large files, as `vlphonebook import --dry-run` runs it: reading,
// checking every card and building the book, nothing saved.
//
//   exchange_import_bench make vcard|ldif MB FILE [repeat]
//                                                   writes a file of about MB megabytes
//   exchange_import_bench import FILE               imports it once into an empty book and prints
//                                                   the time and the process's peak memory
//
// The file: 9000 contacts (within the book's limit) of many short lines each, and a group
// naming the first contact 2000 times; with "repeat", one contact that repeats a value the
// book keeps once (a NOTE, a description) on every line, each repeat a note of the report.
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

std::string MakeRepeat(bool vcard, double megabytes) {
    const size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
    std::string out = vcard ? "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL;TYPE=FAX:1\r\n"
                            : "dn: uid=a\ncn: A\nfacsimileTelephoneNumber: 1\n";
    const std::string line = vcard ? "NOTE:x\r\n" : "description: x\n";
    while (out.size() + line.size() < target)
        out += line;
    return out + (vcard ? "END:VCARD\r\n" : "");
}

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
    if (mode == "make" && (argc == 5 || argc == 6)) {
        bool vcard = std::string(argv[2]) == "vcard";
        double mb = std::atof(argv[3]);
        std::ofstream(argv[4], std::ios::binary)
            << (argc == 6 ? MakeRepeat(vcard, mb) : Make(vcard, mb));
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
