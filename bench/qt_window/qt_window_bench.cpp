// Opening a window whose table holds a full phone book (9,999 individuals and
// 5,000 groups) in the Qt front end, up to its first picture, and typing in
// its search field (each key filters the rows). Offscreen; run by hand:
//     QT_QPA_PLATFORM=offscreen build/bench/qt_window/qt_window_bench
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdio>

#include "frontend/qt/qt_window.h"

namespace {
double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::vector<std::vector<std::string>> book;
    for (int i = 1; i <= 9999; ++i)
        book.push_back({"Person " + std::to_string(i), "03" + std::to_string(10000000 + i)});
    for (int g = 1; g <= 5000; ++g)
        book.push_back({"Group " + std::to_string(g), "(group)"});

    for (int run = 0; run < 5; ++run) {
        vl::Window window("Phonebook", "Phone Book");
        window.setFrame({0, 0, 640, 480});
        vl::Widget &search = window.addWidget(vl::WidgetKind::searchField, 1, {20, 20, 600, 24});
        vl::Widget &table = window.addWidget(vl::WidgetKind::tableView, 2, {20, 54, 600, 370});
        window.addWidget(vl::WidgetKind::button, 3, {520, 436, 100, 30}).setTitle("OK");
        auto start = std::chrono::steady_clock::now();
        table.setRows(book);
        vl::QtWindow mirror(window);
        mirror.show();
        mirror.grab(); // the first picture
        double open = Ms(start);
        search.setAction([&](vl::Widget &w) {
            std::vector<std::vector<std::string>> rows;
            for (const auto &row : book)
                if (row[0].find(w.text()) != std::string::npos)
                    rows.push_back(row);
            table.setRows(std::move(rows));
        });
        auto *field = static_cast<QLineEdit *>(mirror.viewFor(search));
        start = std::chrono::steady_clock::now();
        const char *typed = "Person 12";
        QTest::keyClicks(field, typed);
        mirror.grab();
        double perKey = Ms(start) / 9;
        std::printf("open %.1f ms, typing %.2f ms a key (rows left %zu)\n", open, perKey,
                    table.rows().size());
    }
}
