/*
 * Builds a voucher table on disk from literal rows, so that a selection can be tested over known
 * data. The caller gives the path, the table definition and the rows; the folder is made if
 * needed, an existing table is replaced, and the rows are appended in the order given.
 */
#pragma once
// Voucher headers for the cash listings and the VAT book: DIARIO (or
// DIARIORE, the same layout) rows with the fields those read.
#include <filesystem>
#include <initializer_list>

#include "platform/table/table.h"
#include "platform/table/table_def.h"

namespace korvex::accounts::testing {

struct Header {
    const char* diafec;     // voucher date
    const char* diafectur;  // cash date
    const char* diatip;
    const char* diaptem;
    int dianro;
    // From here on a member may be left out of a row's braces; values are matched by position, so
    // the member order matters.
    const char* diatest = "";
    const char* gravado = "0";
    const char* iva1 = "0";
    const char* iva2 = "0";
    const char* exento = "0";
    const char* diacajnro = "1";
};

inline void writeHeaders(const std::filesystem::path& file, const table::TableDef& def,
                         std::initializer_list<Header> rows) {
    std::filesystem::create_directories(file.parent_path());
    table::Table::create(file, def, table::CreateMode::Replace);
    table::Table t = table::Table::open(file, def);
    for (const Header& h : rows) {
        table::Record r = t.blankRecord();
        r.setDate("DIAFEC", h.diafec);
        r.setDate("DIAFECTUR", h.diafectur);
        r.setString("DIATIP", h.diatip);
        r.setString("DIAPTEM", h.diaptem);
        r.setInt("DIANRO", h.dianro);
        r.setString("DIATEST", h.diatest);
        // Amounts must be text that parses as a decimal, because the parse result is dereferenced
        // directly.
        r.setDecimal("DIATGRA", *table::Decimal::parse(h.gravado));
        r.setDecimal("DIATIVA1", *table::Decimal::parse(h.iva1));
        r.setDecimal("DIATIVA2", *table::Decimal::parse(h.iva2));
        r.setDecimal("DIATEXE", *table::Decimal::parse(h.exento));
        r.setString("DIACAJNRO", h.diacajnro);
        t.append(r);
    }
}

}  // namespace korvex::accounts::testing
