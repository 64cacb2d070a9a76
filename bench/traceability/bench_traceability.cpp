// bench_traceability [units] [records]
// Prints one figure a line: the confirmation of `records` answer records on
// a PRMALOTE of `units` units (s), then the mean time of a serial search of
// one product's units (ms).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/table/table.h"
#include "purchasing/core/answer_file.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/traceable_units.h"
#include "stock/core/movement.h"
#include "stock/core/tables.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProducts = 2000;

struct Silent : shell::ErrorLog {
    void record(const shell::ErrorRecord&) override {}
};

// Codes run from 1000000 to 1001999 for the 2000 products; code(33) is "1000033". The sum already
// has seven digits here, so substr leaves it whole.
std::string code(int i) {
    std::string s = std::to_string(1000000 + i);
    return s.substr(s.size() - 7);
}
// Thirteen digits: barcode(33) is "7791000000033". The stock rows store this form, and the answer
// records put a "0" before it to make a fourteen-digit GTIN.
std::string barcode(int i) {
    return "779" + std::to_string(1000000000 + i);
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long units = argc > 1 ? std::atol(argv[1]) : 500000;
    const int records = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (units < 0 || records < 1) {
        std::fprintf(stderr, "usage: bench_traceability [units] [records]\n");
        return 2;
    }
    // The process id in the name keeps two runs at the same time out of each other's tables.
    auto dir =
        std::filesystem::temp_directory_path() / ("bench_traceability_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto create = [&](const table::TableDef& def) {
        auto p = dir / (def.name + ".dbf");
        table::Table::create(p, def);
        return table::Table::open(p, def);
    };
    table::Table stockT = create(stock::tables::stock());
    table::Table critico = create(stock::tables::critico());
    table::Table prmalote = create(purchasing::tables::prmalote());

    auto t0 = Clock::now();
    for (int i = 0; i < kProducts; ++i) {
        table::Record r = stockT.blankRecord();
        r.setString("CODIGO", code(i));
        r.setString("NOMBRE", "PRODUCTO " + std::to_string(i));
        r.setString("CODBARRA", barcode(i));
        r.setInt("STOACT", 5);
        stockT.append(r);
    }
    {
        // One record serves every append: the date and the stock count are set once, and the loop
        // overwrites just the code and the serial.
        table::Record r = prmalote.blankRecord();
        r.setDate("FEC_ALTA", "20260601");
        r.setInt("CAN_STOCK", 1);
        for (long i = 0; i < units; ++i) {
            // The remainder deals units out to the products in turn, so the default 500000 units
            // give each of the 2000 products 250.
            r.setString("COD_ALFA", code(static_cast<int>(i % kProducts)));
            // The OLD prefix keeps these serials apart from the NEW ones that the confirmation
            // loop receives.
            r.setString("NUM_SERIE", "OLD" + std::to_string(i));
            prmalote.append(r);
        }
    }
    auto t1 = Clock::now();
    std::printf("setup: %d products, %ld units in %.1f s\n", kProducts, units, seconds(t0, t1));

    Silent reports;
    purchasing::TraceTables t{stockT, critico, prmalote};
    // The fixed seed repeats the same sequence of picks on each run with the same standard
    // library, so figures from two runs can be compared.
    std::mt19937 rng(33);
    std::uniform_int_distribution<int> pick(0, kProducts - 1);
    // Restarting the clock here leaves the table setup out of the confirmation figure, which
    // covers building each record, finding its product and receiving the unit.
    t0 = Clock::now();
    for (int i = 0; i < records; ++i) {
        purchasing::AnswerRecord rec;
        rec.fields[purchasing::kNrofact] = "0001-00012345";
        rec.fields[purchasing::kGtin] = "0" + barcode(pick(rng));
        rec.fields[purchasing::kSerie] = "NEW" + std::to_string(i);
        rec.fields[purchasing::kIdvali] = "1";
        purchasing::AnswerUnit a = purchasing::answerUnit(stockT, rec);
        if (!a.unit) {
            std::fprintf(stderr, "record %d: no product\n", i);
            return 1;
        }
        const purchasing::UnitResult r =
            purchasing::receiveUnit(t, reports, *a.unit,
                                    stock::TraceableUnit::fromAnswerFile(
                                        a.unit->codigo, "07", rec.fields[purchasing::kNrofact]),
                                    table::LockWait::tryOnce());
        if (r.outcome != purchasing::UnitOutcome::Received) {
            std::fprintf(stderr, "record %d: not received\n", i);
            return 1;
        }
    }
    t1 = Clock::now();
    std::printf("confirmation of %d answer records: %.2f s\n", records, seconds(t0, t1));

    const int searches = 100;
    t0 = Clock::now();
    // Summing the row counts gives the average printed below, and also makes use of each search's
    // result.
    std::size_t listed = 0;
    for (int i = 0; i < searches; ++i)
        listed +=
            purchasing::unitsInStock(prmalote, code(pick(rng)), "20260101", "20261231").rowCount();
    t1 = Clock::now();
    // Total seconds times 1000, divided by the 100 searches, gives milliseconds for one: 0.5 s in
    // all prints 5.00 ms. The average unit count is an integer division and drops its fraction.
    std::printf("serial search of one product (%zu units on average): %.2f ms\n", listed / searches,
                seconds(t0, t1) * 1e3 / searches);
    std::filesystem::remove_all(dir);
    return 0;
}
