// Times the phone book's growth with its size: CSV import into an empty book (with the final
// save), and loading and saving books of individuals and groups.
//
//   phonebook_bench [RUNS]            all cases, median of RUNS (default 7) in milliseconds
//   phonebook_bench make N G FILE     writes a book of N individuals and G groups
//   phonebook_bench load FILE         loads (reads and checks) a book once
//   phonebook_bench save FILE         loads a book and saves it once
//   phonebook_bench import N          imports N CSV records into an empty book once
// The single-case forms are for timing whole processes from outside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;

namespace {

// printf into a string (string concatenation trips a false -Wrestrict warning of GCC 12).
template <typename... Args> std::string Text(const char *format, Args... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

Record Person(int i) {
    Record e = FaxPhonebookModel::initFax();
    e.set(Name_Key, Text("Person %d", i));
    e.set(Address_Key, Text("03%08d", i));
    e.set(Company_Key, Text("Company %d", i % 97));
    e.set(Email_Key, Text("p%d@example.com", i));
    if (i % 3 == 0) {
        e.set(SecureorRelay_Key, "1");
        e.set(MailBoxId_Key, std::to_string(i % 999 + 1));
        e.set(MailBoxPassword_Key, Text("%04d", i % 10000));
    }
    return e;
}

// Writes a book of n individuals and g groups of up to 10 members to the model's file.
void MakeBook(FaxPhonebookModel &model, int n, int g) {
    model.clearPhonebookData();
    for (int i = 1; i <= n; ++i)
        model.addFaxRecordsToPBByType(Person(i), kFaxRecordIndividual);
    for (int k = 1; k <= g; ++k) {
        Record group = FaxPhonebookModel::initFaxGroup();
        group.set(GroupName_Key, Text("Group %d", k));
        Record::List members;
        for (int m = 0; m < 10 && m < n; ++m)
            members.push_back(std::to_string((k * 7 + m) % n + 1));
        group.set(EntryNum_Key, std::to_string(members.size()));
        group.setList(EntryList_Key, members);
        group.set(Id_Key, Text("G%d", k));
        model.addAddrsFromPBByType(group, kFaxRecordGroup);
    }
    if (!model.saveMyFaxData())
        std::abort();
}

std::string MakeCSV(int n) {
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        Row r = FaxRow(Text("P%d", i), Text("03%08d", i));
        if (i % 3 == 0) {
            r["MFMBOX"] = std::string(1, '1');
            r["MFMBOXID"] = std::to_string(i % 999 + 1);
            r["MFMBOXPS"] = EwsEncode(Text("%04d", i % 10000));
        }
        rows.push_back(std::move(r));
    }
    return EwsCsv(5, 3, rows);
}

double Milliseconds(const std::function<void()> &work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Bench {
    UserFolders folders;

    std::string path(const char *name) const { return folders.dir().file(name); }

    // One timed load of a book file.
    static double load(const std::string &book, int n) {
        FaxPhonebookModel model;
        model.usePhonebookFile(book);
        return Milliseconds([&] {
            if (!model.readMyFaxFile(book) || model.getFaxCountByType(kFaxRecordIndividual) != n)
                std::abort();
        });
    }

    // One timed save of a loaded book.
    static double save(const std::string &book) {
        FaxPhonebookModel model;
        model.usePhonebookFile(book);
        if (!model.readMyFaxFile(book))
            std::abort();
        return Milliseconds([&] {
            if (!model.resaveFaxPhonebookData())
                std::abort();
        });
    }

    // One timed import of a CSV file into an empty book.
    static double import(const std::string &csv, const std::string &book, int n) {
        if (!FaxPhonebookModel::createEmptyFaxPhoneBook(book))
            std::abort();
        FaxPhonebookModel model;
        model.usePhonebookFile(book);
        if (!model.readMyFaxFile(book))
            std::abort();
        double ms = Milliseconds([&] {
            if (!vl::ImportContactsFile(model, csv, false).written)
                std::abort();
        });
        if (model.getFaxCountByType(kFaxRecordIndividual) != n)
            std::abort();
        return ms;
    }
};

// Runs the small and the large case in turn, so that a slower spell of the machine falls on both.
void Compare(const char *what, int runs, const std::function<double()> &small,
             const std::function<double()> &large) {
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
        a.push_back(small());
        b.push_back(large());
    }
    double sa = Median(a), sb = Median(b);
    double ma = *std::min_element(a.begin(), a.end()), mb = *std::min_element(b.begin(), b.end());
    std::printf("%-44s %8.1f %8.1f %6.1fx   %8.1f %8.1f %6.1fx\n", what, sa, sb, sb / sa, ma, mb,
                mb / ma);
}

} // namespace

int main(int argc, char **argv) {
    Bench bench;
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) {
        FaxPhonebookModel model;
        model.usePhonebookFile(argv[4]);
        MakeBook(model, std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    if ((mode == "load" || mode == "save") && argc == 3) {
        FaxPhonebookModel model;
        model.usePhonebookFile(argv[2]);
        if (!model.readMyFaxFile(argv[2]) || model.getFaxCountByType(kFaxRecordIndividual) == 0)
            return 1;
        return mode == "save" && !model.resaveFaxPhonebookData();
    }
    if (mode == "import" && argc == 3) {
        int n = std::atoi(argv[2]);
        std::string csv = bench.path("import.csv");
        WriteFile(csv, MakeCSV(n));
        Bench::import(csv, bench.path("import.gap"), n);
        return 0;
    }
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    std::string smallBook = bench.path("small.gap"), largeBook = bench.path("large.gap");
    {
        FaxPhonebookModel model;
        model.usePhonebookFile(smallBook);
        MakeBook(model, 1000, 500);
        model.usePhonebookFile(largeBook);
        MakeBook(model, 9999, 5000);
    }
    std::string smallCSV = bench.path("small.csv"), largeCSV = bench.path("large.csv");
    WriteFile(smallCSV, MakeCSV(1000));
    WriteFile(largeCSV, MakeCSV(kMaxPhonebookIndividuals));
    std::string book = bench.path("import.gap");

    std::printf("%d runs each, milliseconds                   median: small    10x  ratio       "
                "min: small    10x  ratio\n",
                runs);
    Compare(
        "CSV import 1000 / 9999 records, with save", runs,
        [&] { return Bench::import(smallCSV, book, 1000); },
        [&] { return Bench::import(largeCSV, book, kMaxPhonebookIndividuals); });
    Compare(
        "load 1000+500 / 9999+5000 entries", runs, [&] { return Bench::load(smallBook, 1000); },
        [&] { return Bench::load(largeBook, 9999); });
    Compare(
        "save 1000+500 / 9999+5000 entries", runs, [&] { return Bench::save(smallBook); },
        [&] { return Bench::save(largeBook); });
    return 0;
}
