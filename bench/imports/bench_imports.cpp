// bench_imports [products] [records] [perfumery records]
// Prints one figure a line: the whole drug price import of `records` records
// (9 in 10 held products, 1 in 20 of them renamed with STO2000 row 1 "S", the
// rest new) over a STOCK of `products` rows with its eight index files, the
// progress window shown on the offscreen platform; records/s; whether every
// index equals a rebuild after; then the perfumery import of its records.
#include <unistd.h>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/forms/interaction.h"
#include "platform/forms/qt_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/price_import.h"
#include "shell/core/tables.h"
#include "shell/forms/price_imports.h"
#include "stock/core/tables.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The Qt interaction with its real progress window; message boxes and wait
// windows answer at once, so that no end message waits for a person.
class BenchInteraction : public forms::QtInteraction {
  public:
    forms::Answer message(const forms::MessageBox& box) override {
        last = box.text.toStdString();
        return box.defaultAnswer;
    }
    void waitMessage(const QString&) override {}
    std::string last;
};

// Right-aligned in seven columns and counted from 1: code(0) is six blanks and "1", code(59999) is
// two blanks and "60000". i + 1 must stay within seven digits, or the unsigned 7 - s.size() wraps
// round.
std::string code(int i) {
    std::string s = std::to_string(i + 1);
    return std::string(7 - s.size(), ' ') + s;
}

// The blanks are added before the cut, so the result has exactly `width` characters: "LAB" in 5
// gets two blanks, and a longer value loses its tail.
std::string field(const std::string& v, std::size_t width) {
    return (v + std::string(width, ' ')).substr(0, width);
}

// Positions in put count from 1, and each put replaces as many characters as it writes, so the
// record keeps its length whatever the values are. Columns not written stay blank.
std::string drugRecord(int product, bool renamed) {
    std::string b(shell::kDrugRecordLength, ' ');
    auto put = [&](std::size_t pos, std::size_t width, const std::string& v) {
        b.replace(pos - 1, width, field(v, width));
    };
    put(1, 7, std::to_string(1000000 + product));
    put(8, 44, (renamed ? "NUEVO NOMBRE " : "PRODUCTO ") + std::to_string(product));
    put(52, 24, "20 COMP");
    put(76, 8, "00000150");
    put(86, 16, "LABORATORIO");
    // The leading 1 is added and cut off again to keep the zeros: product 123 gives 100000123,
    // then "00000123", and the ninth column stays blank.
    put(102, 9, std::to_string(100000000 + product % 100000).substr(1));
    put(111, 8, "20261201");
    put(122, 1, "1");
    put(124, 3, "LAB");
    // The low five digits of the number that code(product) gives the stock row, with zeros in
    // front: product 0 gives "00001".
    put(127, 5, std::to_string(100000 + product + 1).substr(1));
    put(132, 1, "0");
    // The same formula as CODBARRA in the stock rows, so the record of a held product and its row
    // carry the same barcode.
    put(133, 13, "779" + std::to_string(1000000000 + product));
    put(146, 4, "0001");
    // This replace counts from 0, unlike put: the line end takes positions 157 and 158 in put's
    // count.
    b.replace(156, 2, "\r\n");
    return b;
}

// No line end is put in, so the records follow one another in the file by their length alone.
std::string perfumeRecord(int i) {
    std::string b(shell::kPerfumeryRecordLength, ' ');
    auto put = [&](std::size_t pos, std::size_t width, const std::string& v) {
        b.replace(pos - 1, width, field(v, width));
    };
    put(9, 6, std::to_string(1000000 + i).substr(1));
    put(15, 20, "PERFUME " + std::to_string(i));
    put(84, 1, "1");
    put(106, 11, "00000010000");
    put(118, 11, "00000020000");
    // The prefix 780 keeps these barcodes apart from the 779 ones of the stock rows and drug
    // records.
    put(129, 13, "780" + std::to_string(1000000000 + i));
    return b;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The record order of every index, read through the engine.
std::vector<std::vector<std::uint32_t>> orders(table::Table& t) {
    std::vector<std::vector<std::uint32_t>> out;
    // Deleted rows are walked too, so a difference in where an index holds them also shows in the
    // comparison.
    t.setShowDeleted(true);
    for (int o = 1; o <= t.orderCount(); ++o) {
        t.setOrder(o);
        std::vector<std::uint32_t> rows;
        for (bool on = t.first(); on; on = t.next())
            rows.push_back(t.recno());
        out.push_back(std::move(rows));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform when the application is constructed, so the variable is set before
    // this. The 0 passed to setenv leaves a platform already chosen in the environment as it is.
    QApplication app(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 60000;
    const int records = argc > 2 ? std::atoi(argv[2]) : 40000;
    const int perfumes = argc > 3 ? std::atoi(argv[3]) : 10000;

    // The process id gives each run a folder of its own, so two runs at once do not write into
    // each other's tables.
    const fs::path root =
        fs::temp_directory_path() / ("korvex-bench-imports-" + std::to_string(getpid()));
    os::setPaths(os::PathMapper(root));
    const fs::path dbf = os::paths().map("\\oldsys\\prg\\dbf");
    fs::create_directories(dbf);
    table::Table::create(dbf / "tabla.dbf", shell::tables::tabla());
    table::Table::create(dbf / "sto2000.dbf", shell::tables::sto2000());
    table::Table::create(dbf / "letras.dbf", shell::tables::letras());
    table::Table::create(dbf / "labor.dbf", stock::tables::labor());
    {
        table::Table s = table::Table::open(dbf / "sto2000.dbf");
        table::Record r = s.blankRecord();
        r.setInt("RENGLO", 1);
        r.setString("PERMISO", "S");
        s.append(r);
        table::Table l = table::Table::open(dbf / "labor.dbf", stock::tables::labor());
        table::Record d = l.blankRecord();
        d.setString("CODLAB", "DDS");
        d.setInt("PORCENTEJE", 80);
        l.append(d);
    }
    table::Table::create(dbf / "stock.dbf", stock::tables::stock());
    {
        // Opened with its definition while still empty, so the indexes belong to the table from
        // the first append. The block closes this exclusive opening before the import starts.
        table::Table stock = table::Table::open(dbf / "stock.dbf", stock::tables::stock(),
                                                table::OpenMode::Exclusive);
        // One record serves all rows: the loop sets the same five fields each time, so nothing is
        // carried over from the row before.
        table::Record r = stock.blankRecord();
        for (int i = 0; i < products; ++i) {
            r.setString("CODIGO", code(i));
            r.setString("NOMBRE", "PRODUCTO " + std::to_string(i));
            r.setString("SECCION", "F");
            r.setInt("STOACT", i % 7);
            r.setString("CODBARRA", "779" + std::to_string(1000000000 + i));
            stock.append(r);
        }
    }
    {
        std::ofstream out(dbf / "MANUAL.DAT", std::ios::binary);
        // For 40000 records, 36000 are held products, numbers 0 to 35999. They all have a stock
        // row only while this count is not above `products`. One in 18 of them is 2000, which is 1
        // in 20 of the 40000.
        const int held = records * 9 / 10;
        for (int i = 0; i < held; ++i)
            out << drugRecord(i, i % 18 == 0);  // 1 in 20 of all records renamed
        // Numbering goes on from `products`, the first number without a stock row: 60000 to 63999
        // with the default sizes.
        for (int i = 0; i < records - held; ++i)
            out << drugRecord(products + i, false);
        std::ofstream perfu(dbf / "perfu.txt", std::ios::binary);
        for (int i = 0; i < perfumes; ++i)
            perfu << perfumeRecord(i);
    }

    BenchInteraction ui;
    forms::setInteraction(&ui);
    auto t0 = Clock::now();
    shell::forms::runDrugImport("bench.cambiaprecio");
    auto t1 = Clock::now();
    std::printf("cambiaprecio %d records over %d products: %.2f s\n", records, products,
                seconds(t0, t1));
    std::printf("cambiaprecio: %.0f records/s\n", records / seconds(t0, t1));

    bool equal = false;
    {
        table::Table stock = table::Table::open(dbf / "stock.dbf", stock::tables::stock(),
                                                table::OpenMode::Exclusive);
        // The orders must be read before reindex, which replaces what the import left. Both
        // readings are of the same opening, with no write between them but the rebuild itself.
        auto before = orders(stock);
        stock.reindex();
        equal = before == orders(stock);
        std::printf("rows after: %u\n", stock.recCount());
    }
    std::printf("indexes equal to a rebuild: %s\n", equal ? "yes" : "NO");

    auto t2 = Clock::now();
    shell::forms::runPerfumeryImport("bench.sto20dds");
    auto t3 = Clock::now();
    std::printf("sto20dds %d records: %.2f s, %.0f records/s\n", perfumes, seconds(t2, t3),
                perfumes / seconds(t2, t3));
    // `ui` is a local of main, so the pointer to it is withdrawn before it goes out of scope.
    forms::setInteraction(nullptr);
    // With an error code a failed removal does not throw, and the exit status still tells only
    // whether the indexes matched.
    std::error_code ec;
    fs::remove_all(root, ec);
    return equal ? 0 : 1;
}
