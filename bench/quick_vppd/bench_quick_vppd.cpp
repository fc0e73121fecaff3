// Cost of the PPD conflict test through the constraint hash, against a
// straight scan of the PPD's UIConstraints, for growing constraint counts.
//
//   bench_quick_vppd [folder for the generated PPDs]
#include <cups/ppd.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "panels/common/quick_vppd.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string OptionName(int o) {
    std::string name = "O";
    name += std::to_string(o);
    return name;
}

// Options O0..O<n-1> and PROBE, each with None and C1..C5; `constraints`
// lines between random choices of the O options, plus 20 lines that forbid
// choices of PROBE (so every probe key has about four entries whatever the
// total).
std::string MakePPD(int options, int constraints) {
    std::ostringstream out;
    out << "*PPD-Adobe: \"4.3\"\n*LanguageEncoding: ISOLatin1\n*ModelName: \"Bench\"\n"
        << "*% Last Edit Date: Jan 01 2026\n*OpenGroup: General/General\n";
    for (int o = 0; o <= options; ++o) {
        std::string name = o == options ? "PROBE" : OptionName(o);
        out << "*OpenUI *" << name << "/" << name << ": PickOne\n*Default" << name << ": None\n*"
            << name << " None/None: \"\"\n";
        for (int c = 1; c <= 5; ++c)
            out << "*" << name << " C" << c << "/C" << c << ": \"\"\n";
        out << "*CloseUI: *" << name << "\n";
    }
    out << "*CloseGroup: General\n";
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> opt(0, options - 1), ch(1, 5);
    for (int i = 0; i < constraints + 20; ++i) {
        std::string o2 = i < 20 ? "PROBE" : OptionName(opt(rng));
        out << "*UIConstraints: *" << OptionName(opt(rng)) << " C" << ch(rng) << " *" << o2 << " C"
            << ch(rng) << "\n";
    }
    return out.str();
}

// What the hash saves: every constraint line looked at for every menu item.
bool ScanConflicted(ppd_file_t *ppd, const char *option, const char *choice) {
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t &k = ppd->consts[i];
        if (strcasecmp(k.option2, option) || strcasecmp(k.choice2, choice))
            continue;
        ppd_choice_t *c = ppdFindChoice(ppdFindOption(ppd, k.option1), k.choice1);
        if (c && c->marked)
            return true;
    }
    return false;
}

template <class F> double NanosPerCall(int calls, F &&f) {
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        f(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

} // namespace

int main(int argc, char **argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::printf("%10s %14s %16s %16s %8s\n", "UIConstr.", "convert ms", "hash ns/test",
                "scan ns/test", "entries");
    for (int constraints : {0, 100, 1000, 10000, 50000}) {
        std::string path = folder + "/bench_quick_vppd.ppd";
        std::ofstream(path) << MakePPD(50, constraints);
        ppd_file_t *ppd = ppdOpenFile(path.c_str());
        if (!ppd)
            return 1;
        ppdMarkDefaults(ppd);
        for (int o = 0; o < 50; o += 2)
            ppdMarkOption(ppd, OptionName(o).c_str(), "C3");

        // The section keeps the constraints naming PROBE, as a panel's would.
        static const char *const keys[] = {"PROBE", nullptr};
        const x_PDEConstr table[] = {{"S", keys}, {nullptr, nullptr}};
        vl::ConstraintHash scratch, hash;
        auto start = Clock::now();
        CQuickVPPD writer(ppd, &scratch, table, nullptr);
        std::stringstream cache;
        cache << writer;
        CQuickVPPD reader(&hash, "S");
        cache >> reader;
        double convertMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        const char *choices[] = {"C1", "C2", "C3", "C4", "C5"};
        int hits = 0;
        const int calls = 200000;
        double hashNs = NanosPerCall(calls, [&](int i) {
            hits += IsPPDChoiceConflicted(ppd, &hash, "PROBE", choices[i % 5]);
        });
        double scanNs = NanosPerCall(
            calls / 20, [&](int i) { hits += ScanConflicted(ppd, "PROBE", choices[i % 5]); });
        std::printf("%10d %14.2f %16.1f %16.1f %8zu\n", constraints, convertMs, hashNs, scanNs,
                    hash.size());
        ppdClose(ppd);
        if (hits < 0)
            return 2;
    }
    return 0;
}
