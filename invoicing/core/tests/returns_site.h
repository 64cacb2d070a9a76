/*
 * Extends the voucher fixture with three more tables and gives tests direct ways to read or seed
 * rows. The base class lays down the site folder first, and the constructor then adds its tables
 * to that same folder. Each helper opens its table by name for the one call and keeps no handle,
 * so a test sees the table as it stands at that moment. The readers all go through `rows`, which
 * copies matching records out.
 */
#pragma once
// The fixture site with the tables the cancel and the credit note write
// besides the voucher tables (CRITICO, FALTAS, AUDI), and small readers of
// what they wrote.
#include <functional>
#include <string>
#include <vector>

#include "invoicing/core/tests/site.h"
#include "platform/table/table.h"
#include "purchasing/core/tables.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::testing {

class ReturnsSite : public Site {
  public:
    explicit ReturnsSite(const presale::FixtureOptions& o = {}) : Site(o) {
        table::Table::create(folder().file("CRITICO"), stock::tables::critico(),
                             table::CreateMode::Replace);
        table::Table::create(folder().file("FALTAS"), purchasing::tables::faltas(),
                             table::CreateMode::Replace);
        table::Table::create(folder().file("AUDI"), shell::tables::audi(),
                             table::CreateMode::Replace);
    }
    std::filesystem::path file(const char* name) const { return folder().file(name); }

    // Every live record of a table that `keep` accepts, in record order.
    std::vector<table::Record> rows(
        const char* name, const std::function<bool(const table::Record&)>& keep =
                              [](const table::Record&) { return true; }) const {
        std::vector<table::Record> out;
        // Opened without a table definition, so the one reader serves whatever table the caller
        // names.
        table::Table t = table::Table::open(file(name));
        t.scan([&](std::uint32_t, const table::Record& r) {
            if (keep(r))
                out.push_back(r);
            return true;
        });
        return out;
    }
    // A product's counters, and a change of them.
    std::pair<std::int64_t, std::int64_t> stockOf(const char* code) const {
        for (const table::Record& r : rows("STOCK"))
            if (r.getString("CODIGO") == code)
                return {r.getDecimal("STOACT").toInt64(), r.getDecimal("STOFRA").toInt64()};
        // No row has the code. The pair stands apart from real counters as long as no test sets
        // both to -999.
        return {-999, -999};
    }
    // Rewrites the two counters of each row with this code and leaves its other fields as they
    // were; a code with no row changes nothing and raises no error.
    void setStock(const char* code, std::int64_t stoact, std::int64_t stofra) const {
        table::Table t = table::Table::open(file("STOCK"), stock::tables::stock());
        t.scan([&](std::uint32_t n, const table::Record& r) {
            if (r.getString("CODIGO") == code) {
                t.goTo(n);
                table::Record w = t.record();
                w.setInt("STOACT", stoact);
                w.setInt("STOFRA", stofra);
                // A refused lock throws, so a test cannot go on with the old counters unnoticed.
                if (!t.lockRecord(n))
                    throw std::runtime_error("stock row locked");
                t.write(w);
                t.unlockRecord(n);
            }
            return true;
        });
    }
    // Appends without looking for an earlier row of the same code: adding 3 and then 5 leaves two
    // rows, and `shortages` returns {3, 5}.
    void addShortage(const char* code, std::int64_t quantity) const {
        table::Table t = table::Table::open(file("FALTAS"), purchasing::tables::faltas());
        table::Record r = t.blankRecord();
        r.setString("FALCOD", code);
        r.setInt("FALCAN", quantity);
        t.append(r);
    }
    std::vector<std::int64_t> shortages(const char* code) const {
        std::vector<std::int64_t> out;
        for (const table::Record& r : rows("FALTAS"))
            if (r.getString("FALCOD") == code)
                out.push_back(r.getDecimal("FALCAN").toInt64());
        return out;
    }
};

}  // namespace korvex::invoicing::testing
