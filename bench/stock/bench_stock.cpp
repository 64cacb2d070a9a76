// bench_stock [products] [log rows] [returns] [lookups]
// Prints one figure a line: returns through the stock-movement rule (rows/s)
// on a STOCK of `products` rows and a CRITICO of `log rows`, then the mean
// time of a lookup by troquel, by barcode and by name prefix (µs), then
// frm_sto04 over every section from its run to its first page (the
// units-per-pack repair, TSTO04 selected and written, the layout paginated,
// each also apart), the zeroing's backup alone (copied and flushed, read
// back), and how long the zeroing holds STOCK's lock (backup written and read
// back, every row zeroed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/report/layout.h"
#include "platform/report/paginate.h"
#include "platform/report/table_dataset.h"
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "stock/core/lookup.h"
#include "stock/core/movement.h"
#include "stock/core/product_finder.h"
#include "stock/core/tables.h"
#include "stock/core/valued_stock.h"
#include "stock/core/zeroing.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;

namespace {

// Lets the rule, the repair and the zeroing report errors without printing among the figures: a
// record's content is dropped and only the count rises.
struct Silent : shell::ErrorLog {
    int count = 0;
    void record(const shell::ErrorRecord&) override { ++count; }
};

// Right-aligns i + 1 in seven columns, so 0 gives six spaces and "1". The number must fit in seven
// digits: with eight, 7 - s.size() wraps round to a huge unsigned length and the string
// constructor throws.
std::string code(int i) {
    std::string s = std::to_string(i + 1);
    return std::string(7 - s.size(), ' ') + s;
}
// Starts at "1000000" for 0. From 9,000,000 on the sum has eight digits and the leading one is
// cut, which still keeps the first ten million values distinct.
std::string troquel(int i) {
    std::string s = std::to_string(1000000 + i);
    return s.substr(s.size() - 7);
}
// Thirteen digits, "7791000000000" for 0. The last digit simply follows the index; no check digit
// is computed.
std::string barcode(int i) {
    return "779" + std::to_string(1000000000 + i);
}
std::string name(int i) {
    static const char* stems[] = {"ASPIRINA", "IBUPIRAC", "AMOXIDAL", "TAFIROL",   "BAYASPIRINA",
                                  "RIVOTRIL", "KLOSIDOL", "SERTAL",   "BUSCAPINA", "DIOXAFLEX"};
    // Four letters of its own first, so that a six-character prefix names a
    // handful of products, as a typed name does.
    std::string head;
    // Writes i in base 26, lowest digit first, with A as zero: 27 gives "BBAA", and the whole name
    // is "BBAA SERTAL". Two products share a head only when their indexes differ by a multiple of
    // 26^4 = 456,976.
    for (int k = 0, n = i; k < 4; ++k, n /= 26)
        head += static_cast<char>('A' + n % 26);
    return head + " " + stems[i % 10];
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int products = argc > 1 ? std::atoi(argv[1]) : 60000;
    const long logRows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int returns = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int lookups = argc > 4 ? std::atoi(argv[4]) : 1000;
    // atoi and atol turn text that is no number into 0, which is refused here for products and
    // lookups. Those two must be at least 1 because the log fill takes a remainder by products,
    // pick ranges up to products - 1, and the mean time divides by lookups. Zero log rows or
    // returns merely leave that part out.
    if (products < 1 || logRows < 0 || returns < 0 || lookups < 1) {
        std::fprintf(stderr, "usage: bench_stock [products] [log rows] [returns] [lookups]\n");
        return 2;
    }
    // The process id in the name keeps runs going on at the same time out of each other's tables.
    auto dir = std::filesystem::temp_directory_path() / ("bench_stock_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto create = [&](const table::TableDef& def) {
        auto p = dir / (def.name + ".dbf");
        table::Table::create(p, def);
        return table::Table::open(p, def);
    };
    table::Table stockT = create(stock::tables::stock());
    table::Table critico = create(stock::tables::critico());

    auto t0 = Clock::now();
    for (int i = 0; i < products; ++i) {
        table::Record r = stockT.blankRecord();
        r.setString("CODIGO", code(i));
        r.setString("NOMBRE", name(i));
        r.setString("TROQUEL", troquel(i));
        r.setString("CODBARRA", barcode(i));
        r.setInt("STOACT", 5);
        r.setInt("STOFRA", i % 7);
        // A product in fifty has no units per pack: the listings repair it.
        r.setInt("UNIDADES", i % 50 == 0 ? 0 : 10);
        // The first argument counts hundredths, so prices run from 1.00 to 90.99 and then repeat.
        r.setDecimal("PRECIO", table::Decimal(100 + i % 9000, 2));
        r.setString("LABORA", std::to_string(100 + i % 300));
        r.setString("SECCION", i % 3 == 0 ? "P" : "F");
        r.setString("ESTADO", "H");
        stockT.append(r);
    }
    {
        // One record serves every append, so the type and the date set here carry over to all the
        // log rows.
        table::Record r = critico.blankRecord();
        r.setString("CRITIP", "01");
        r.setDate("CRIFEC", "20260101");
        for (long i = 0; i < logRows; ++i) {
            // Deals the log rows round the products in turn. With the defaults each product gets
            // 16 or 17 of them, spread over the whole file and not side by side.
            r.setString("CRICOD", code(static_cast<int>(i % products)));
            r.setInt("CRICAN", 1);
            critico.append(r);
        }
    }
    auto t1 = Clock::now();
    std::printf("setup: %d products, %ld log rows in %.1f s\n", products, logRows, seconds(t0, t1));

    Silent reports;
    stock::MovementRule rule({stockT, critico, nullptr}, reports);
    // The fixed seed makes runs with the same arguments pick the same products. The lookups draw
    // on from where the returns stopped, so another number of returns also changes which products
    // are looked up.
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> pick(0, products - 1);
    t0 = Clock::now();
    for (int i = 0; i < returns; ++i) {
        // Returns 0, 3, 6 and so on are of 4 loose units, the others of 1 pack.
        const bool loose = i % 3 == 0;
        stock::MovementResult r =
            rule.returnLine({code(pick(rng)), loose ? 4 : 1, loose, 10, "0001", i},
                            stock::ReturnPath::CreditNote, table::LockWait::tryOnce());
        // An incomplete return ends the benchmark, so the printed rate covers complete returns
        // only.
        if (!r.complete()) {
            std::fprintf(stderr, "return %d: %s\n", i, r.message.c_str());
            return 1;
        }
    }
    t1 = Clock::now();
    if (returns > 0)
        std::printf("returns through the rule: %.0f rows/s\n", returns / seconds(t0, t1));

    // Times the whole loop, with the random pick and the building of the key included, and prints
    // the mean: 0.05 s over 1,000 lookups is 50 us. A miss is reported on stderr but does not stop
    // the run, since each key comes from a product that was appended.
    auto time = [&](const char* what, auto&& find) {
        auto a = Clock::now();
        int found = 0;
        for (int i = 0; i < lookups; ++i)
            found += find(pick(rng)) ? 1 : 0;
        auto b = Clock::now();
        if (found != lookups)
            std::fprintf(stderr, "%s: %d of %d found\n", what, found, lookups);
        std::printf("lookup by %s: %.1f us\n", what, seconds(a, b) * 1e6 / lookups);
    };
    time("troquel", [&](int i) { return stock::findByTroquel(stockT, troquel(i)).has_value(); });
    time("barcode", [&](int i) { return stock::findByBarcode(stockT, barcode(i)).has_value(); });
    time("name prefix", [&](int i) {
        // Six characters take in the four letters of the head, the space and the first letter of
        // the stem.
        std::string prefix = name(i).substr(0, 6);
        return !stock::findByNamePrefix(stockT, prefix).empty();
    });

    // Each reading of the clock ends one stage and starts the next, so the four parts printed
    // below add up to the total.
    t0 = Clock::now();
    stock::RepairResult repaired =
        stock::repairUnitsPerPack(stockT, table::LockWait::tryOnce(), reports);
    const auto repairedAt = Clock::now();
    table::Result rows = stock::selectValuedStock(
        stockT, {stock::StockListing::Detailed, " ", table::Decimal(1250, 2)});
    const auto selectedAt = Clock::now();
    table::writeWorkTable(rows, dir / "tsto04.dbf");
    const auto writtenAt = Clock::now();
    // Counted now because rows is moved into the dataset below and can't be relied on afterwards.
    const std::size_t listed = rows.rowCount();
    report::Layout layout = report::loadLayoutFile(
        report::findLayout("\\korvex\\reports\\sto04", report::defaultReportFolders()));
    report::ResultDataset dataset(std::move(rows));
    report::Variables vars;
    for (const char* v : {"rn1", "rn2", "rn3", "spro", "nsec"})
        vars[v] = report::Value::text(" ");
    // The same 12.50 that the selection above was given, so keep the two equal.
    vars["fri"] = report::Value::number(report::Decimal::of(1250, 2));
    vars["sumastock"] = report::Value::number(report::Decimal::of(0, 0));
    report::Document doc = report::paginate(layout, {&dataset, {}}, vars);
    t1 = Clock::now();
    std::printf(
        "frm_sto04, every section, to its first page: %.2f s (%u repaired, %zu rows, %zu pages)\n",
        seconds(t0, t1), repaired.rows, listed, doc.pages.size());
    std::printf(
        "  repair %.2f s, selection %.2f s, TSTO04 written %.2f s, layout paginated %.2f s\n",
        seconds(t0, repairedAt), seconds(repairedAt, selectedAt), seconds(selectedAt, writtenAt),
        seconds(writtenAt, t1));

    // The zeroing's own share of its lock, apart: the backup's copy (flushed
    // to disk) and its reading back, on a probe copy under the same lock.
    {
        const auto probe = dir / "probe.dbf";
        // Held over both the copy and the comparison: a write to STOCK between them would make the
        // two files differ.
        if (!stockT.lockFile(table::LockWait::tryOnce())) {
            std::fprintf(stderr, "probe: STOCK's lock refused\n");
            return 1;
        }
        const auto a = Clock::now();
        table::copyTable(stockT, probe, table::CopyTarget::MustNotExist);
        const auto b = Clock::now();
        const bool equal = stock::sameBytes(stockT.path(), probe);
        const auto c = Clock::now();
        // Released before the result is judged, so that neither exit below leaves with the lock
        // and the zeroing can take it for itself.
        stockT.unlockFile();
        if (!equal) {
            std::fprintf(stderr, "probe: the copy does not read back equal\n");
            return 1;
        }
        std::printf("zeroing's backup of %.1f MB: copied and flushed %.3f s, read back %.3f s\n",
                    static_cast<double>(std::filesystem::file_size(probe)) / 1e6, seconds(a, b),
                    seconds(b, c));
        std::filesystem::remove(probe);
    }

    // Comes last because it zeroes the rows that the earlier stages work on. The time is that of
    // the whole call, so it also takes in getting and releasing the lock.
    t0 = Clock::now();
    stock::ZeroingRun z =
        stock::zeroWithBackup(stockT, dir / "backup", table::LockWait::tryOnce(), reports);
    t1 = Clock::now();
    if (z.outcome != stock::ZeroingRun::Outcome::Zeroed) {
        std::fprintf(stderr, "zeroing: %s\n", z.message.c_str());
        return 1;
    }
    std::printf("zeroing: STOCK's lock held %.2f s (backup written and checked, %u rows zeroed)\n",
                seconds(t0, t1), z.rows);
    std::filesystem::remove_all(dir);
    return 0;
}
