// bench_accounts [headers]
// Prints three times over one DIARIO of `headers` voucher headers spread
// over 365 days and four points, with a MOVIM of about 3.3 lines a header:
//  - the sales VAT book of a year, from the DIARIO scan to the paginated
//    document of ges063;
//  - the audit tape of one cash of 1,000 vouchers (3,000 lines, with insurer
//    and card rows), from opening its tables to the paginated document of
//    testigo, both work tables written;
//  - the daily cash's "Consulta" of that cash (the headers and RECAJA);
//  - the items bought by one customer over the year, from opening MOVIM and
//    STOCK to the paginated document of cli06, tcli06 written;
//  - Statement III of a month over a CTACLI of 500,000 rows (bench_statement.cpp).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "accounts/core/caj01_cash.h"
#include "accounts/core/cli06_selection.h"
#include "accounts/core/ges063_selection.h"
#include "accounts/core/tables.h"
#include "accounts/core/testigo_selection.h"
#include "bench/accounts/bench_tables.h"
#include "invoicing/core/tables.h"
#include "platform/report/layout.h"
#include "platform/report/paginate.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"

using namespace korvex;
using bench::Clock;

namespace {

// Also the smallest header count that main accepts, because inCash divides the number of headers
// by it.
constexpr int kCashVouchers = 1000;
constexpr int kLinesPerCashVoucher = 3;
// Exact row count of MOVIM: the fill stops at it even in the middle of a voucher, and the printed
// results quote this constant instead of counting the table.
constexpr int kLines = 1000000;
// Some headers outside the cash bear this date too: header 350 gives month 350 / 31 + 1 = 12 and
// day 350 % 28 + 1 = 15. With the default 300,000 headers that one has DIACAJNRO "02", so a query
// for this cash has to test the number as well as the date.
constexpr const char* kCashDate = "20261215";
// MOVART is taken modulo this count and STOCK is written with codes 1000000 to 1019999, so the
// product of each line exists. kCustomers ties MOVCLI to CLIENTE in the same way, with codes 1000
// to 5999.
constexpr int kProducts = 20000;
constexpr int kCustomers = 5000;

using bench::since;
using bench::write;

// The cash's vouchers lie every `stride` headers, so the scan meets them
// spread through the file as a site's days are.
bool inCash(int header, int headers) {
    // With 300,000 headers the stride is 300, so headers 0, 300, 600 and on to 299,700 belong to
    // the cash. The division can leave a remainder: 2,500 headers give a stride of 2, and the
    // limit on the quotient stops at header 1,998, which keeps the cash at exactly 1,000 vouchers.
    // Fewer than 1,000 headers would make the stride zero and the modulo undefined.
    const int stride = headers / kCashVouchers;
    return header % stride == 0 && header / stride < kCashVouchers;
}

// The day of header `i`, as DIARIO has it: the year walked round once per
// 365 headers.
std::string dayOf(int i) {
    // Days 0 to 364 give months 1 to 12, and the day of the month stays within 1 to 28, so
    // February needs no special case. Header 400 is day 35, hence month 2 and day 8: 20260208. The
    // DIARIO fill in main repeats this arithmetic, so a change here has to be made there too.
    const int day = i % 365;
    char date[16];  // room for any int the compiler cannot rule out
    std::snprintf(date, sizeof date, "2026%02d%02d", day / 31 + 1, day % 28 + 1);
    return date;
}

}  // namespace

// bench_statement.cpp
void benchStatementIII(const std::filesystem::path& dir, int customers);

int main(int argc, char** argv) {
    const int headers = argc > 1 ? std::atoi(argv[1]) : 300000;
    // Also catches an argument that is not a number, which atoi turns into 0.
    if (headers < kCashVouchers) {
        std::fprintf(stderr, "usage: bench_accounts [headers >= %d]\n", kCashVouchers);
        return 2;
    }
    // The process number keeps the tables of two runs at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_accounts." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto setup = Clock::now();
    // Points are indexed by header modulo 4 and types by header modulo 5, so outside the cash the
    // pairs repeat only after 20 headers.
    const char* points[] = {"B001", "A001", "B002", "0005"};
    const char* types[] = {"04", "04", "04", "11", "0X"};
    // One record serves all the rows of a table. Each pass therefore sets the same fields again,
    // so that no value of the row before is carried over.
    write(dir / "DIARIO.dbf", invoicing::tables::diario(), [&](table::Table& t, table::Record& r) {
        for (int i = 0; i < headers; ++i) {
            const int day = i % 365;
            // a calendar of 12 months of 30 or 31 days is enough for a scan
            const int month = day / 31 + 1, dom = day % 28 + 1;
            // Eight digits and the terminating null fill this buffer exactly.
            char date[9];
            std::snprintf(date, sizeof date, "2026%02d%02d", month, dom);
            const bool cash = inCash(i, headers);
            r.setDate("DIAFEC", cash ? kCashDate : date);
            r.setDate("DIAFECTUR", cash ? kCashDate : date);
            r.setString("DIACAJNRO", cash ? "01" : "02");
            // Type, point and number together identify the voucher. The MOVIM, VTAMUT and VENTAR
            // fills compute the three from the header index with the same expressions, so a change
            // to one of them has to be made in all four, or the detail rows no longer match their
            // header.
            r.setString("DIATIP", types[i % 5]);
            r.setString("DIAPTEM", cash ? (i % 2 ? "A001" : "B001") : points[i % 4]);
            r.setInt("DIANRO", i + 1);
            // The second argument is the number of decimals. For every thousandth header the two
            // amounts add up to 100000 hundredths, and 17355 is 21 % of 82645 rounded; for the
            // others only the first amount moves, by up to 999.
            r.setDecimal("DIATGRA", table::Decimal(82645 + i % 1000, 2));
            r.setDecimal("DIATIVA1", table::Decimal(17355, 2));
            r.setDecimal("DIATEXE", table::Decimal(i % 500, 2));
            r.setDecimal("DIACAJ01", table::Decimal(1000 + i % 700, 2));
            r.setDecimal("DIACAJ05", table::Decimal(i % 300, 2));
            r.setDecimal("DIACAJ06", table::Decimal(i % 200, 2));
            t.append(r);
        }
    });
    // The cash's lines first, then the others up to a million, each voucher
    // of the rest given three or four.
    write(dir / "MOVIM.dbf", invoicing::tables::movim(), [&](table::Table& t, table::Record& r) {
        // Fills and appends one row. It doesn't count it: the loops that call it advance `written`
        // together with `ren`.
        auto line = [&](int header, int ren) {
            const bool cash = inCash(header, headers);
            r.setString("MOVTIP", types[header % 5]);
            r.setString("MOVPTEM", cash ? (header % 2 ? "A001" : "B001") : points[header % 4]);
            r.setInt("MOVNRO", header + 1);
            r.setInt("MOVREN", ren);
            r.setString("MOVART", std::to_string(1000000 + (header * 7 + ren) % kProducts));
            r.setInt("MOVCAN", 1 + ren % 2);
            r.setDecimal("MOVPUN", table::Decimal(1250 + header % 900, 2));
            r.setString("MOVVEND", std::to_string(10 + header % 30));
            r.setString("MOVHOR", "10:00:00");
            r.setString("MOVCLI", std::to_string(1000 + header % kCustomers));
            r.setDate("MOVFEC", dayOf(header));
            t.append(r);
        };
        // Shared by both loops: the first leaves it at 3,000, and the second goes on from there up
        // to kLines.
        int written = 0;
        for (int i = 0; i < headers; ++i)
            if (inCash(i, headers))
                for (int ren = 1; ren <= kLinesPerCashVoucher; ++ren, ++written)
                    line(i, ren);
        // With 300,000 headers a full pass would give 1,047,000 lines, so the limit ends it early
        // and the last headers have no lines. With few headers the index returns to 0 and the
        // vouchers get further lines, numbered from 1 again.
        for (int i = 0; written < kLines; i = (i + 1) % headers) {
            if (inCash(i, headers))
                continue;
            // Even headers get three lines and odd ones four. The limit is tested here as well, or
            // the last voucher could overrun kLines.
            for (int ren = 1; ren <= 3 + i % 2 && written < kLines; ++ren, ++written)
                line(i, ren);
        }
    });
    // Insurer rows: one for most vouchers, a second (co-insurer) for one in
    // ten; card rows for one voucher in three.
    write(dir / "VTAMUT.dbf", invoicing::tables::vtamut(), [&](table::Table& t, table::Record& r) {
        for (int i = 0; i < headers; ++i) {
            // With the default 300,000 headers the cash's headers are multiples of 300, so none is
            // skipped here and each gets two insurer rows. The audit tape then meets 2,000 of
            // them.
            if (i % 4 == 3)
                continue;
            for (int k = 0; k < (i % 10 == 0 ? 2 : 1); ++k) {
                const bool cash = inCash(i, headers);
                r.setString("VMTIPO", types[i % 5]);
                r.setString("VMPTEM", cash ? (i % 2 ? "A001" : "B001") : points[i % 4]);
                r.setInt("VMNRO", i + 1);
                // Codes run from 100 to 299, the range written to MUTUAL below. The two rows of a
                // voucher name different insurers: header 300 gives 200 and 201.
                r.setString("VMMUT", std::to_string(100 + (i + k) % 200));
                t.append(r);
            }
        }
    });
    write(dir / "VENTAR.dbf", invoicing::tables::ventar(), [&](table::Table& t, table::Record& r) {
        // At the default size the stride of 300 is a multiple of 3, so each voucher of the cash
        // has a card row.
        for (int i = 0; i < headers; i += 3) {
            const bool cash = inCash(i, headers);
            r.setString("VTCTIP", types[i % 5]);
            r.setString("VTCPTEM", cash ? (i % 2 ? "A001" : "B001") : points[i % 4]);
            r.setInt("VTCNRO", i + 1);
            r.setDate("VTCFEC", kCashDate);
            // Codes 10 to 29, as TARJETAS has them; the two ranges have to be kept equal for the
            // card names to be found.
            r.setString("VTCTAR", std::to_string(10 + i % 20));
            t.append(r);
        }
    });
    write(dir / "MUTUAL.dbf", accounts::tables::mutual(), [&](table::Table& t, table::Record& r) {
        for (int i = 100; i < 300; ++i) {
            r.setString("CODMUT", std::to_string(i));
            r.setString("NOMMUT", "OBRA SOCIAL " + std::to_string(i));
            t.append(r);
        }
    });
    write(dir / "TARJETAS.dbf", accounts::tables::tarjetas(),
          [&](table::Table& t, table::Record& r) {
              for (int i = 10; i < 30; ++i) {
                  r.setString("CODIGO", std::to_string(i));
                  r.setString("NOMBRE", "TARJETA " + std::to_string(i));
                  t.append(r);
              }
          });
    write(dir / "STOCK.dbf", stock::tables::stock(), [&](table::Table& t, table::Record& r) {
        for (int i = 0; i < kProducts; ++i) {
            r.setString("CODIGO", std::to_string(1000000 + i));
            r.setString("NOMBRE", "PRODUCTO NUMERO " + std::to_string(i));
            r.setString("PRESENTA", "COMPRIMIDOS X 30");
            t.append(r);
        }
    });
    write(dir / "VENDE.dbf", shell::tables::vende(), [&](table::Table& t, table::Record& r) {
        // Covers the codes 10 to 39 that the MOVIM fill puts in MOVVEND.
        for (int i = 10; i < 40; ++i) {
            r.setString("VENCOD", std::to_string(i));
            r.setString("VENNOM", "VENDEDOR " + std::to_string(i));
            t.append(r);
        }
    });
    write(dir / "CLIENTE.dbf", accounts::tables::cliente(), [&](table::Table& t, table::Record& r) {
        for (int i = 0; i < kCustomers; ++i) {
            r.setString("CLICOD", std::to_string(1000 + i));
            r.setString("CLINOM", "CLIENTE " + std::to_string(i));
            t.append(r);
        }
    });
    write(dir / "RECAJA.dbf", accounts::tables::recaja(), [&](table::Table& t, table::Record& r) {
        for (int i = 0; i < 2000; ++i) {
            // One row in ten, 200 in all, falls on the day of the cash; the other 1,800 are of the
            // day before and have to be filtered out by the query.
            r.setDate("CAJFECHA", i % 10 ? "20261214" : kCashDate);
            r.setString("CAJ_TURN", "01");
            r.setDecimal("CAJ_C_EF", table::Decimal(-(i % 100), 2));
            r.setDecimal("CAJ_C_TA", table::Decimal(i % 77, 2));
            t.append(r);
        }
    });
    // Set-up time goes to the error stream, which leaves only the measured results on standard
    // output.
    std::fprintf(stderr, "set-up: %.1f s\n", since(setup));

    // Loaded before the clock starts, so reading the layout isn't part of the measured time. The
    // other reports do the same.
    const report::Layout ges063 =
        report::loadLayoutFile(std::string(KORVEX_REPORTS_DIR) + "/ges063.kxl");
    {
        // Each measurement has its own block. The elapsed time is taken inside the printf, before
        // the tables and the document are destroyed at the closing brace, so their destruction is
        // not counted.
        const auto start = Clock::now();
        table::Table diario = table::Table::open(dir / "DIARIO.dbf", invoicing::tables::diario());
        table::Result book = accounts::selectGes063(
            diario, {{"20260101", "20261231"}, accounts::Ges063Type::Fiscal});
        // Has to be read before the next line moves the result into the dataset.
        const std::size_t groups = book.rowCount();
        report::ResultDataset rows(std::move(book));
        report::Variables vars{{"rn1", report::Value::text("FARMACIA")},
                               {"rn2", report::Value::text("")},
                               {"rn3", report::Value::text("")},
                               {"fed", report::Value::date(report::Date{"20260101"})},
                               {"feh", report::Value::date(report::Date{"20261231"})},
                               {"hoja", report::Value::number(report::Decimal::of(1, 0))},
                               {"iva1", report::Value::number(report::Decimal::of(2100, 2))},
                               {"iva2", report::Value::number(report::Decimal::of(1050, 2))}};
        // The report data holds a pointer to `rows`, which therefore has to stay alive until
        // pagination is done.
        report::Document doc = report::paginate(ges063, report::ReportData{&rows, {}}, vars);
        std::printf("vat book of a year (%d headers, %zu rows, %zu pages): %.3f s (bar 1 s)\n",
                    headers, groups, doc.pages.size(), since(start));
    }

    const report::Layout testigo =
        report::loadLayoutFile(std::string(KORVEX_REPORTS_DIR) + "/testigo.kxl");
    {
        // Starts before the nine tables are opened, so their opening counts towards the second
        // allowed.
        const auto start = Clock::now();
        auto open = [&](const char* name, const table::TableDef& def) {
            return table::Table::open(dir / (std::string(name) + ".dbf"), def);
        };
        table::Table diario = open("DIARIO", invoicing::tables::diario());
        table::Table movim = open("MOVIM", invoicing::tables::movim());
        table::Table vtamut = open("VTAMUT", invoicing::tables::vtamut());
        table::Table ventar = open("VENTAR", invoicing::tables::ventar());
        table::Table mutual = open("MUTUAL", accounts::tables::mutual());
        table::Table tarjetas = open("TARJETAS", accounts::tables::tarjetas());
        table::Table stock = open("STOCK", stock::tables::stock());
        table::Table vende = open("VENDE", shell::tables::vende());
        table::Table cliente = open("CLIENTE", accounts::tables::cliente());
        accounts::AuditTape tape = accounts::selectTestigo(
            {diario, movim, vtamut, ventar, mutual, tarjetas, stock, vende, cliente},
            {kCashDate, "01", accounts::Caj02mType::Todo, 1});
        // Both work tables are written inside the timed part, and before `tape.testigo` is moved
        // away below; the writing has to stay ahead of that move.
        table::writeWorkTable(tape.ttestigo, dir / "ttestigo.dbf");
        table::writeWorkTable(tape.testigo, dir / "testigo.dbf");
        const std::size_t all = tape.ttestigo.rowCount(), listed = tape.testigo.rowCount();
        report::ResultDataset rows(std::move(tape.testigo));
        report::Variables vars{{"rn1", report::Value::text("FARMACIA")},
                               {"rn2", report::Value::text("")},
                               {"rn3", report::Value::text("")},
                               {"fed", report::Value::date(report::Date{kCashDate})},
                               {"tur", report::Value::text("01")}};
        report::Document doc = report::paginate(testigo, report::ReportData{&rows, {}}, vars);
        std::printf(
            "audit tape of one cash (%d vouchers in %d headers, %d lines; %zu rows, "
            "%zu listed, %zu pages): %.3f s (bar 1 s)\n",
            kCashVouchers, headers, kLines, all, listed, doc.pages.size(), since(start));
    }
    {
        const auto start = Clock::now();
        table::Table diario = table::Table::open(dir / "DIARIO.dbf", invoicing::tables::diario());
        table::Table recaja = table::Table::open(dir / "RECAJA.dbf", accounts::tables::recaja());
        // Same date and cash number as the audit tape, so both select from the same 1,000 headers.
        accounts::DailyCash cash =
            accounts::selectCaj01(diario, recaja, {kCashDate, "01", accounts::Caj02mType::Todo, 0});
        std::printf(
            "daily cash query of one cash (%zu headers of %d, total %s): %.3f s "
            "(bar 0.3 s)\n",
            cash.tdiario.rowCount(), headers, cash.total().toString().c_str(), since(start));
    }
    {
        // cli_cli06 for one customer over the year: its lines sought through
        // MOV4, each product through STO1, the work table tcli06 written and
        // read back as the listing previews it.
        const report::Layout cli06 =
            report::loadLayoutFile(std::string(KORVEX_REPORTS_DIR) + "/cli06.kxl");
        const auto start = Clock::now();
        table::Table movim = table::Table::open(dir / "MOVIM.dbf", invoicing::tables::movim());
        table::Table stock = table::Table::open(dir / "STOCK.dbf", stock::tables::stock());
        // The code is that of headers whose index modulo 5,000 is 234, which makes 60 of 300,000.
        // All generated dates lie in 2026, so the period excludes no line.
        table::Result bought =
            accounts::selectCli06(movim, stock, {"1234", {"20260101", "20261231"}});
        table::writeWorkTable(bought, dir / "tcli06.dbf");
        // Opened only once the work table is written, and without a definition, unlike the tables
        // above. The dataset then reads from this table and not from `bought`.
        table::Table tcli06 = table::Table::open(dir / "tcli06.dbf");
        report::TableDataset rows(tcli06);
        report::Variables vars{{"rn1", report::Value::text("FARMACIA")},
                               {"rn2", report::Value::text("")},
                               {"rn3", report::Value::text("")},
                               {"fed", report::Value::date(report::Date{"20260101"})},
                               {"feh", report::Value::date(report::Date{"20261231"})},
                               {"cdl", report::Value::text("1234")},
                               {"nom", report::Value::text("CLIENTE 234")}};
        report::Document doc = report::paginate(cli06, report::ReportData{&rows, {}}, vars);
        std::printf(
            "items bought by one customer over a year (%d lines; %zu rows, %zu pages): "
            "%.3f s (bar 0.5 s)\n",
            kLines, rows.rowCount(), doc.pages.size(), since(start));
    }
    // Has to come after the CLIENTE fill and before the directory is removed: it opens that table
    // and writes its own ones beside it.
    benchStatementIII(dir, kCustomers);
    // Reached only when all the measurements have finished; an exception before this leaves the
    // directory behind.
    std::filesystem::remove_all(dir);
    return 0;
}
