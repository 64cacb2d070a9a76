// bench_coverage [records]
// Prints the time of the coverage import of frm_pasacoberturas: a drovel.txt
// of `records` 98-byte blocks (default 100,000: 9.8 MB) into an empty DIBA,
// from "Procesar" to the end message, with Qt's progress window shown on the
// offscreen platform; beside it, the engine's own rate of appends to DIBA
// under exclusive use, without the form.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <QPushButton>

#include "accounts/core/coverage_import.h"
#include "accounts/core/tables.h"
#include "accounts/forms/frm_pasacoberturas.h"
#include "platform/forms/qt_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;

namespace {

// Qt's windows, except that the messages are answered at once: the bench
// reads none of them.
class Unattended : public forms::QtInteraction {
  public:
    forms::Answer message(const forms::MessageBox& box) override { return box.defaultAnswer; }
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    if (records < 1) {
        std::fprintf(stderr, "usage: bench_coverage [records]\n");
        return 2;
    }
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("bench_coverage." + std::to_string(getpid()));
    const std::filesystem::path folder = root / "c" / "oldsys" / "prg" / "dbf";
    std::filesystem::create_directories(folder);
    os::setPaths(os::PathMapper(root));
    {
        std::ofstream out(folder / "drovel.txt", std::ios::binary);
        for (long i = 0; i < records; ++i) {
            std::string b(accounts::kCoverageBlock, ' ');
            const std::string code = std::to_string(100000 + i % 900000);
            b.replace(0, code.size(), code);
            const std::string name = "PRODUCTO DE COBERTURA " + std::to_string(i);
            b.replace(11, name.size(), name);
            const std::string amount = std::to_string(i % 5000) + "." + std::to_string(i % 100);
            b.replace(42, amount.size(), amount);
            b[61] = i % 7 ? ' ' : '-';
            b.replace(62, 3, std::to_string(100 + i % 900).substr(0, 3));
            b.replace(96, 2, "\r\n");
            out << b;
        }
    }
    table::Table::create(folder / "DIBA.dbf", accounts::tables::diba());

    Unattended ui;
    forms::setInteraction(&ui);
    double import = 0;
    {
        QWidget* w = accounts::forms::frm_pasacoberturas::open(nullptr);
        auto* form = static_cast<accounts::forms::frm_pasacoberturas*>(w);
        if (!form) {
            std::fprintf(stderr, "the form did not open\n");
            return 1;
        }
        form->show();
        const auto start = Clock::now();
        form->procesar()->click();
        import = since(start);
        delete form;
    }
    std::uint32_t rows = 0;
    {
        table::Table diba = table::Table::open(folder / "DIBA.dbf");
        rows = diba.recCount();
    }
    forms::setInteraction(nullptr);

    // The engine alone: the same number of rows appended under exclusive use.
    double engine = 0;
    {
        table::Table::create(folder / "DIBA2.dbf", accounts::tables::diba());
        table::Table t = table::Table::open(folder / "DIBA2.dbf", accounts::tables::diba(),
                                            table::OpenMode::Exclusive);
        table::Record r = t.blankRecord();
        const auto start = Clock::now();
        for (long i = 0; i < records; ++i) {
            r.setString("CODMED", " " + std::to_string(100000 + i % 900000));
            r.setString("VADNOM", "PRODUCTO DE COBERTURA " + std::to_string(i));
            r.setString("VADPOR", "050");
            r.setDecimal("VADMFIJ1", table::Decimal(i % 500000, 2));
            t.append(r);
        }
        t.close();
        engine = since(start);
    }
    std::printf(
        "coverage import (%ld records, %.1f MB, %u rows): %.3f s (bar 2 s), %.0f records/s\n",
        records, records * 98.0 / 1e6, rows, import, records / import);
    std::printf("engine appends to DIBA under exclusive use (%ld rows): %.3f s, %.0f rows/s\n",
                records, engine, records / engine);
    std::filesystem::remove_all(root);
    return 0;
}
