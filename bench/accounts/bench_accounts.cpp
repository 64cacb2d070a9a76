// bench_accounts [headers]
// Prints the time of the sales VAT book of a year, from the DIARIO scan to
// the paginated document of ges063, over `headers` voucher headers spread
// over 365 days and four points.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "accounts/core/ges063_selection.h"
#include "invoicing/core/tables.h"
#include "platform/report/layout.h"
#include "platform/report/paginate.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int headers = argc > 1 ? std::atoi(argv[1]) : 300000;
    if (headers < 1) {
        std::fprintf(stderr, "usage: bench_accounts [headers]\n");
        return 2;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_accounts." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "DIARIO.dbf";
    table::Table::create(file, invoicing::tables::diario());
    {
        table::Table t = table::Table::open(file, invoicing::tables::diario());
        const char* points[] = {"B001", "A001", "B002", "0005"};
        const char* types[] = {"04", "04", "04", "11", "0X"};
        table::Record r = t.blankRecord();
        if (!t.lockFile()) {
            return 1;
        }
        for (int i = 0; i < headers; ++i) {
            const int day = i % 365;
            // a calendar of 12 months of 30 or 31 days is enough for a scan
            const int month = day / 31 + 1, dom = day % 28 + 1;
            char date[9];
            std::snprintf(date, sizeof date, "2026%02d%02d", month, dom);
            r.setDate("DIAFEC", date);
            r.setDate("DIAFECTUR", date);
            r.setString("DIATIP", types[i % 5]);
            r.setString("DIAPTEM", points[i % 4]);
            r.setInt("DIANRO", i + 1);
            r.setDecimal("DIATGRA", table::Decimal(82645 + i % 1000, 2));
            r.setDecimal("DIATIVA1", table::Decimal(17355, 2));
            r.setDecimal("DIATEXE", table::Decimal(i % 500, 2));
            t.append(r);
        }
        t.unlockFile();
    }
    const report::Layout layout =
        report::loadLayoutFile(std::string(KORVEX_REPORTS_DIR) + "/ges063.kxl");

    const auto start = Clock::now();
    table::Table diario = table::Table::open(file, invoicing::tables::diario());
    table::Result book =
        accounts::selectGes063(diario, {{"20260101", "20261231"}, accounts::Ges063Type::Fiscal});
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
    report::Document doc = report::paginate(layout, report::ReportData{&rows, {}}, vars);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("vat book of a year (%d headers, %zu rows, %zu pages): %.3f s\n", headers, groups,
                doc.pages.size(), s);
    std::filesystem::remove_all(dir);
    return 0;
}
