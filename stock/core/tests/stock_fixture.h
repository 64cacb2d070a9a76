/*
 * Gives a test its own stock, critico and faltas tables in a temporary folder, with helpers to
 * fill them and to read back what the tested code wrote. DataFolder creates and opens the files
 * when constructed; rows are then added, and tables() passes the open tables to the movement code.
 * The reading helpers scan the same open tables afresh on each call, so they show the state after
 * the latest write. StillClock keeps times fixed, so that expected log rows can be written out
 * literally.
 */
#pragma once
// A data folder with the tables the stock rule works on, a clock that stands
// still and a reporter that keeps what it was told.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/table/table.h"
#include "platform/table/table_def.h"
#include "purchasing/core/tables.h"
#include "stock/core/movement.h"
#include "stock/core/tables.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"

namespace korvex::stock::testing {

// Time is always 10:30:05 on 26 December 2026. Sleeping returns at once and the tick count stays
// 0, so a loop that waits for ticks to pass would never end with this clock.
class StillClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2026, 12, 26, 10, 30, 5}; }
};

using KeptReports = test_support::RecordingLog;

// Tests fill this by position, as in {"      1", 0, 0, 10, "ASPIRINA"}, so reordering the members
// would silently change the numbers' meaning.
struct Product {
    std::string codigo;
    std::int64_t stoact = 0;
    std::int64_t stofra = 0;
    std::int64_t unidades = 10;
    std::string nombre = "PRODUCTO";
    bool deleted = false;
};

// One CRITICO row, every field as text (numbers without blanks).
struct LogRow {
    // The order matters: log() fills these by position, and as all are strings the compiler
    // wouldn't notice a swap.
    std::string critip, cricod, crican, crifec, crihor, criope, criant, criact, cripro, critem,
        crinro, criven, crifraent;
    bool operator==(const LogRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in LogRow's namespace. The
// brackets make padding blanks visible in a failure message.
inline void PrintTo(const LogRow& r, std::ostream* os) {
    for (const std::string* f :
         {&r.critip, &r.cricod, &r.crican, &r.crifec, &r.crihor, &r.criope, &r.criant, &r.criact,
          &r.cripro, &r.critem, &r.crinro, &r.criven, &r.crifraent})
        *os << '[' << *f << ']';
}

// Returns the path so that the call can initialise a member, with the table opened on it
// afterwards.
inline std::filesystem::path createIn(const std::filesystem::path& folder,
                                      const table::TableDef& def) {
    auto p = folder / (def.name + ".dbf");
    table::Table::create(p, def);
    return p;
}

class DataFolder {
  public:
    DataFolder()
        : stockPath(createIn(dir.path(), tables::stock())),
          criticoPath(createIn(dir.path(), tables::critico())),
          faltasPath(createIn(dir.path(), purchasing::tables::faltas())),
          stock(table::Table::open(stockPath, tables::stock())),
          critico(table::Table::open(criticoPath, tables::critico())),
          faltas(table::Table::open(faltasPath, purchasing::tables::faltas())) {}

    // Returns the new row's record number, which a caller can pass to goTo to change fields not
    // set here.
    std::uint32_t add(const Product& p) {
        table::Record r = stock.blankRecord();
        r.setString("CODIGO", p.codigo);
        r.setString("NOMBRE", p.nombre);
        r.setInt("STOACT", p.stoact);
        r.setInt("STOFRA", p.stofra);
        r.setInt("UNIDADES", p.unidades);
        r.setString("ESTADO", "H");
        r.setString("BAJAS", "0");
        std::uint32_t n = stock.append(r);
        // Works on the row just appended, so nothing may move the table in between.
        if (p.deleted)
            stock.deleteRecord();
        return n;
    }
    void addFalta(std::string_view codigo, std::int64_t falcan) {
        table::Record r = faltas.blankRecord();
        r.setString("FALCOD", codigo);
        r.setInt("FALCAN", falcan);
        faltas.append(r);
    }

    // The product's live row (the last one with that code, deleted or not,
    // when `anyRow`).
    table::Record product(std::string_view codigo) {
        // Each live match overwrites the one before, so with a code held twice the later row is
        // returned.
        std::optional<table::Record> found;
        // The scan visits deleted rows too, and the isDeleted test then rejects them; the setting
        // is switched back after the scan.
        stock.setShowDeleted(true);
        stock.scan([&](std::uint32_t, const table::Record& r) {
            // Only as many characters as codigo has are compared, so trailing padding can be
            // omitted but leading blanks can't. A shortened code matches every product that begins
            // with it.
            if (std::string_view(r.raw("CODIGO")).substr(0, codigo.size()) == codigo &&
                !r.isDeleted())
                found = r;
            return true;
        });
        stock.setShowDeleted(false);
        if (!found)
            throw std::runtime_error("no product " + std::string(codigo));
        return *found;
    }
    std::int64_t counter(std::string_view codigo, std::string_view field) {
        return product(codigo).getDecimal(field).toInt64();
    }
    // Yields 0 when no row matches, so a missing row and a stored zero look alike. With several
    // matches the last one wins.
    std::int64_t falcan(std::string_view codigo) {
        std::int64_t v = 0;
        faltas.scan([&](std::uint32_t, const table::Record& r) {
            if (std::string_view(r.raw("FALCOD")).substr(0, codigo.size()) == codigo)
                v = r.getDecimal("FALCAN").toInt64();
            return true;
        });
        return v;
    }
    // Text fields keep their padding, so expected rows must include it, while numbers are
    // converted and carry no blanks.
    std::vector<LogRow> log() {
        std::vector<LogRow> rows;
        auto text = [](const table::Record& r, const char* f) { return std::string(r.raw(f)); };
        auto num = [](const table::Record& r, const char* f) { return r.getDecimal(f).toString(); };
        critico.scan([&](std::uint32_t, const table::Record& r) {
            rows.push_back({text(r, "CRITIP"), text(r, "CRICOD"), num(r, "CRICAN"),
                            r.getDate("CRIFEC"), text(r, "CRIHOR"), text(r, "CRIOPE"),
                            num(r, "CRIANT"), num(r, "CRIACT"), text(r, "CRIPRO"),
                            text(r, "CRITEM"), text(r, "CRINRO"), r.getDate("CRIVEN"),
                            text(r, "CRIFRAENT")});
            return true;
        });
        return rows;
    }
    // faltas goes in as a pointer to this object's member, so the DataFolder must outlive the
    // result.
    MovementTables tables() { return {stock, critico, &faltas}; }

    // Declared first because the paths and tables are built from it. Destruction runs in reverse,
    // so the tables go before the folder does.
    korvex::testing::TempDir dir;
    std::filesystem::path stockPath, criticoPath, faltasPath;
    table::Table stock, critico, faltas;
};

}  // namespace korvex::stock::testing
