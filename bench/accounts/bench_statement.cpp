// Statement III of one billing month over a CTACLI of 500,000 movements
// spread over two years and the customers of CLIENTE, from opening CTACLI,
// CLIENTE and TABLA to the paginated document of CLI03chr2, its work table
// written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "accounts/core/cli03_selection.h"
#include "accounts/core/tables.h"
#include "bench/accounts/bench_tables.h"
#include "invoicing/core/tables.h"
#include "platform/report/layout.h"
#include "platform/report/paginate.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"

using namespace korvex;

namespace {

using bench::Clock;

constexpr int kMoves = 500000;

}  // namespace

// `dir` holds CLIENTE with `customers` codes from 1000 on.
void benchStatementIII(const std::filesystem::path& dir, int customers) {
    const auto setup = Clock::now();
    // The first character decides the side of the movement below: the types beginning with '1' are
    // credits, which makes three of the eight entries.
    const char* types[] = {"04", "0X", "10", "11", "09", "0I", "04", "10"};
    bench::write(dir / "CTACLI.dbf", invoicing::tables::ctacli(),
                 [&](table::Table& t, table::Record& r) {
                     for (int i = 0; i < kMoves; ++i) {
                         // Since 24 is a multiple of 8, a given month always meets the same type.
                         // March 2026 is month 14, and 14 % 8 = 6 picks "04", so the month
                         // measured holds 20,833 movements, all of them debits.
                         const int month = i % 24;  // January 2025 to December 2026
                         const int year = 2025 + month / 12, mm = month % 12 + 1, dd = i % 28 + 1;
                         // Both buffers are exact: eight and six digits plus the null. Row 38
                         // gives month 14 and day 11, so 20260311 and 202603.
                         char date[9], mes[7];
                         std::snprintf(date, sizeof date, "%04d%02d%02d", year, mm, dd);
                         std::snprintf(mes, sizeof mes, "%04d%02d", year, mm);
                         const char* tip = types[i % 8];
                         // 7 shares no factor with 5,000, so any 5,000 successive rows touch each
                         // customer once. Within March 2026 alone the rows are 24 apart and fall
                         // on 625 of those customers.
                         r.setString("CTACLI", std::to_string(1000 + (i * 7) % customers));
                         r.setString("CTATIP", tip);
                         r.setString("CTAPTEM", "0001");
                         r.setInt("CTANRO", i + 1);
                         r.setDate("CTAFECOP", date);
                         r.setString("CTAMES", mes);
                         const bool credit = tip[0] == '1';
                         // Just one of the two amounts is nonzero in each row: debits run from
                         // 1000 to 9999 hundredths and credits from 500 to 3499.
                         r.setDecimal("CTADEBE", table::Decimal(credit ? 0 : 1000 + i % 9000, 2));
                         r.setDecimal("CTAHABE", table::Decimal(credit ? 500 + i % 3000 : 0, 2));
                         t.append(r);
                     }
                 });
    bench::write(dir / "TABLA.dbf", shell::tables::tabla(), [&](table::Table& t, table::Record& r) {
        // TABREN is the voucher type padded with zeros on the left to six characters, "04"
        // becoming "000004". The pairs are spelled out so that the loop can deduce one element
        // type for the whole list. The types "09" and "0I" have no row here.
        for (auto [ren, dat] :
             {std::pair{"000004", "FACTURA"}, std::pair{"00000X", "PREVENTA"},
              std::pair{"000010", "RECIBO"}, std::pair{"000011", "NOTA DE CREDITO"}}) {
            r.setString("TABCOD", "TIP");
            r.setString("TABREN", ren);
            r.setString("TABDAT", dat);
            t.append(r);
        }
    });
    std::fprintf(stderr, "statement set-up: %.1f s\n", bench::since(setup));

    const report::Layout layout =
        report::loadLayoutFile(std::string(KORVEX_REPORTS_DIR) + "/CLI03chr2.kxl");
    // Table creation and layout loading are already over, so the time starts with the opening of
    // the three tables.
    const auto start = Clock::now();
    table::Table ctacli = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
    table::Table cliente = table::Table::open(dir / "CLIENTE.dbf", accounts::tables::cliente());
    shell::CodeTable tabla = shell::CodeTable::open(dir / "TABLA.dbf");
    accounts::Cli0301Inputs in;
    in.statement = accounts::Statement::III;
    // The period and the billing month name the same month, as CTAFECOP and CTAMES do in each
    // generated row. Change them together, and the report variables below with them.
    in.period = {"20260301", "20260331"};
    in.billingMonth = "202603";
    table::Result result = accounts::cli0301(ctacli, cliente, &tabla, in);
    // The work table and the row count both need the result intact, so they come before the move
    // into the dataset.
    table::writeWorkTable(result, dir / "tcli03chr.dbf");
    const std::size_t rows = result.rowCount();
    report::ResultDataset data(std::move(result));
    // These values only reach the report. The customer range from "0001" to "9999" isn't given to
    // `in`, so changing it here would not change which movements are selected.
    report::Variables vars{{"rn1", report::Value::text("FARMACIA")},
                           {"rn2", report::Value::text("")},
                           {"rn3", report::Value::text("")},
                           {"fed", report::Value::date(report::Date{"20260301"})},
                           {"feh", report::Value::date(report::Date{"20260331"})},
                           {"clD", report::Value::text("0001")},
                           {"clH", report::Value::text("9999")},
                           {"aa", report::Value::text("2026")},
                           {"mes", report::Value::text("03")},
                           {"_tipmes", report::Value::text("MES")},
                           {"selrepa", report::Value::text(" ")}};
    report::Document doc = report::paginate(layout, report::ReportData{&data, {}}, vars);
    std::printf(
        "statement III of a month (%d movements, %zu listed, %zu pages): %.3f s (bar 0.5 s)\n",
        kMoves, rows, doc.pages.size(), bench::since(start));
}
