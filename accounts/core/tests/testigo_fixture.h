/*
 * Writes small related tables to a folder so that a tape selection can be checked row by row
 * against known vouchers. One function creates the empty tables, the add functions append one
 * record each from plain values, and writeTapeFixture calls them all in turn. Headers, lines,
 * insurer rows and card rows are tied together by type, point and number, and nothing here checks
 * those ties, so a voucher's three values must be typed alike in each table. Several rows break a
 * tie on purpose, to show what is left out or left blank.
 */
#pragma once
// A folder of the tables the audit tape reads, with one day's cash "01" of
// 26/12/2026 as a site meets it: a voucher with two insurer rows and a card
// row and two identical lines, another point with the same number, a
// credit note, a header without lines, a cancelled pre-sale re-typed "04"
// at point 0000, a pending pre-sale, lines of unknown product, seller and
// customer, and vouchers of another cash and another date.
#include <filesystem>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"

namespace korvex::accounts::testing {

// The parsed value is dereferenced at once, so the text has to be a valid decimal, such as "-1.25"
// or "0".
inline table::Decimal amount(const char* s) {
    return *table::Decimal::parse(s);
}

// One DIARIO record. Amounts are kept as text and turned into decimals only when the record is
// written, so no binary rounding enters the fixture.
struct TapeHeader {
    const char* tip;
    const char* ptem;
    int nro;
    const char* fectur;
    const char* cajnro;
    const char* caj[7];  // diacaj01..07
    const char* tdto;
};

// One MOVIM record. The first three fields repeat those of its header, and ren numbers the line
// within the voucher.
struct TapeLine {
    const char* tip;
    const char* ptem;
    int nro;
    int ren;
    const char* art;
    int can;
    int fra;
    const char* pun;
    const char* vend;
    const char* hor;
    const char* cli;
};

// The single date fectur fills both DIAFEC and DIAFECTUR, so this fixture cannot tell a selection
// by one from a selection by the other.
inline void addTapeHeader(table::Table& diario, const TapeHeader& h) {
    static const char* const names[7] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                         "DIACAJ05", "DIACAJ06", "DIACAJ07"};
    table::Record r = diario.blankRecord();
    r.setDate("DIAFEC", h.fectur);
    r.setString("DIATIP", h.tip);
    r.setString("DIAPTEM", h.ptem);
    r.setInt("DIANRO", h.nro);
    // names and caj run in parallel: caj[0] goes to DIACAJ01 and caj[6] to DIACAJ07.
    for (int i = 0; i < 7; ++i)
        r.setDecimal(names[i], amount(h.caj[i]));
    r.setDecimal("DIATDTO", amount(h.tdto));
    r.setDate("DIAFECTUR", h.fectur);
    r.setString("DIACAJNRO", h.cajnro);
    diario.append(r);
}

// MOVFEC is the same for every line, even for voucher 103, whose header is of the day before. What
// sets that voucher apart is therefore the date in its header.
inline void addTapeLine(table::Table& movim, const TapeLine& l) {
    table::Record r = movim.blankRecord();
    r.setString("MOVTIP", l.tip);
    r.setString("MOVPTEM", l.ptem);
    r.setInt("MOVNRO", l.nro);
    r.setInt("MOVREN", l.ren);
    r.setDate("MOVFEC", "20261226");
    r.setString("MOVHOR", l.hor);
    r.setString("MOVART", l.art);
    r.setInt("MOVCAN", l.can);
    r.setInt("MOVFRA", l.fra);
    r.setDecimal("MOVPUN", amount(l.pun));
    r.setString("MOVVEND", l.vend);
    r.setString("MOVCLI", l.cli);
    movim.append(r);
}

// Writes only the key and the insurer's code. Calling it twice with one key gives a voucher two
// insurers, and each of its lines then appears twice on the tape.
inline void addInsurerRow(table::Table& vtamut, const char* tip, const char* ptem, int nro,
                          const char* mut) {
    table::Record r = vtamut.blankRecord();
    r.setString("VMTIPO", tip);
    r.setString("VMPTEM", ptem);
    r.setInt("VMNRO", nro);
    r.setString("VMMUT", mut);
    vtamut.append(r);
}

// Only the key, a fixed date and the card's code are set. The card amounts the tape shows come
// from the header, not from this row.
inline void addCardRow(table::Table& ventar, const char* tip, const char* ptem, int nro,
                       const char* tar) {
    table::Record r = ventar.blankRecord();
    r.setString("VTCTIP", tip);
    r.setString("VTCPTEM", ptem);
    r.setInt("VTCNRO", nro);
    r.setDate("VTCFEC", "20261226");
    r.setString("VTCTAR", tar);
    ventar.append(r);
}

// The nine tables, created in `folder` as the owners define them, empty.
inline void createTapeTables(const std::filesystem::path& folder) {
    // Makes the parent folders too and accepts a folder that already exists. With Replace on each
    // table, a second call on the same folder starts again from empty tables.
    std::filesystem::create_directories(folder);
    using table::CreateMode;
    table::Table::create(folder / "DIARIO.dbf", invoicing::tables::diario(), CreateMode::Replace);
    table::Table::create(folder / "MOVIM.dbf", invoicing::tables::movim(), CreateMode::Replace);
    table::Table::create(folder / "VTAMUT.dbf", invoicing::tables::vtamut(), CreateMode::Replace);
    table::Table::create(folder / "VENTAR.dbf", invoicing::tables::ventar(), CreateMode::Replace);
    table::Table::create(folder / "MUTUAL.dbf", tables::mutual(), CreateMode::Replace);
    table::Table::create(folder / "TARJETAS.dbf", tables::tarjetas(), CreateMode::Replace);
    table::Table::create(folder / "STOCK.dbf", stock::tables::stock(), CreateMode::Replace);
    table::Table::create(folder / "VENDE.dbf", shell::tables::vende(), CreateMode::Replace);
    table::Table::create(folder / "CLIENTE.dbf", tables::cliente(), CreateMode::Replace);
}

// Creation comes first because each block below opens an existing file. Each block has its own
// scope, so its table is released before the next is opened and all are closed when a reader opens
// them.
inline void writeTapeFixture(const std::filesystem::path& folder) {
    createTapeTables(folder);
    {
        table::Table diario =
            table::Table::open(folder / "DIARIO.dbf", invoicing::tables::diario());
        // The seven amounts reach the tape as sums: for B001 100, cash is 10.00 + 2.50 = 12.50,
        // the insurer part 7.00 and the card part 3.00 + 0.25 = 3.25. Number 101 has no entry in
        // MOVIM, so it yields no tape row.
        const TapeHeader headers[] = {
            // A sale with two insurers and a card, and the same number at A002.
            {"04",
             "B001",
             100,
             "20261226",
             "01",
             {"10.00", "2.50", "0", "0", "7.00", "3.00", "0.25"},
             "1.10"},
            {"04", "A002", 100, "20261226", "01", {"4.00", "0", "0", "0", "0", "0", "0"}, "0"},
            {"11", "B001", 50, "20261226", "01", {"-1.25", "0", "0", "0", "0", "0", "0"}, "0"},
            {"04", "B001", 101, "20261226", "01", {"9.00", "0", "0", "0", "0", "0", "0"}, "0"},
            {"04", "0000", 7, "20261226", "01", {"0", "0", "0", "0", "0", "0", "0"}, "0"},
            {"0X", "0000", 8, "20261226", "01", {"0", "0", "6.00", "0", "0", "0", "0"}, "0"},
            {"04", "B001", 102, "20261226", "02", {"1.00", "0", "0", "0", "0", "0", "0"}, "0"},
            {"04", "B001", 103, "20261225", "01", {"1.00", "0", "0", "0", "0", "0", "0"}, "0"},
        };
        for (const TapeHeader& h : headers)
            addTapeHeader(diario, h);
    }
    {
        table::Table movim = table::Table::open(folder / "MOVIM.dbf", invoicing::tables::movim());
        const TapeLine lines[] = {
            // Written out of line order: the tape follows the line number.
            {"04", "B001", 100, 2, "0000022", 1, 0, "5.00", "01", "10:00:01", "    "},
            {"04", "B001", 100, 1, "0000011", 2, 0, "3.75", "01", "10:00:00", "0001"},
            {"04", "B001", 100, 3, "0000022", 1, 0, "5.00", "01", "10:00:01", "    "},
            {"04", "A002", 100, 1, "9999999", 0, 3, "4.00", "99", "11:00:00", "9999"},
            {"11", "B001", 50, 1, "0000011", 1, 0, "-1.25", "02", "12:00:00", "0001"},
            {"04", "0000", 7, 1, "0000011", 0, 0, "0", "01", "13:00:00", "    "},
            {"0X", "0000", 8, 1, "0000022", 1, 0, "6.00", "02", "14:00:00", "0001"},
            {"04", "B001", 102, 1, "0000011", 1, 0, "1.00", "01", "15:00:00", "    "},
            {"04", "B001", 103, 1, "0000011", 1, 0, "1.00", "01", "16:00:00", "    "},
        };
        for (const TapeLine& l : lines)
            addTapeLine(movim, l);
    }
    {
        // Only the first two rows belong to the sale. The third would add a third insurer if the
        // type were left out of the match.
        table::Table vtamut =
            table::Table::open(folder / "VTAMUT.dbf", invoicing::tables::vtamut());
        addInsurerRow(vtamut, "04", "B001", 100, "001");
        addInsurerRow(vtamut, "04", "B001", 100, "777");  // an insurer MUTUAL lacks
        addInsurerRow(vtamut, "0X", "B001", 100, "001");  // another type, same point and number
    }
    {
        // If the point were ignored, the second row would double the sale's tape rows and bring in
        // card 02.
        table::Table ventar =
            table::Table::open(folder / "VENTAR.dbf", invoicing::tables::ventar());
        addCardRow(ventar, "04", "B001", 100, "01");
        addCardRow(ventar, "04", "A001", 100, "02");  // another point, same number
    }
    {
        // Code 777 is left out here, so its tape rows carry the code with a blank name.
        table::Table mutual = table::Table::open(folder / "MUTUAL.dbf", tables::mutual());
        table::Record r = mutual.blankRecord();
        r.setString("CODMUT", "001");
        r.setString("NOMMUT", "OBRA SOCIAL UNO");
        mutual.append(r);
    }
    {
        table::Table tarjetas = table::Table::open(folder / "TARJETAS.dbf", tables::tarjetas());
        for (auto [cod, nom] : {std::pair{"01", "TARJETA AZUL"}, {"02", "TARJETA ROJA"}}) {
            table::Record r = tarjetas.blankRecord();
            r.setString("CODIGO", cod);
            r.setString("NOMBRE", nom);
            tarjetas.append(r);
        }
    }
    {
        table::Table stock = table::Table::open(folder / "STOCK.dbf", stock::tables::stock());
        // The tape's product text joins the first 20 characters of the name to the presentation.
        // The first name is longer, so it is cut after "500"; the second has 14 characters and is
        // filled with 6 blanks.
        for (auto [cod, nom, pres] :
             {std::tuple{"0000011", "ANALGESICO FORTE 500 MG RETARD", "COMPRIMIDOS RECUB.X 20U"},
              {"0000022", "CREMA DE MANOS", "POMO 50 G"}}) {
            table::Record r = stock.blankRecord();
            r.setString("CODIGO", cod);
            r.setString("NOMBRE", nom);
            r.setString("PRESENTA", pres);
            stock.append(r);
        }
    }
    {
        table::Table vende = table::Table::open(folder / "VENDE.dbf", shell::tables::vende());
        for (auto [cod, nom] : {std::pair{"01", "GARCIA PEDRO"}, {"02", "LOPEZ ANA"}}) {
            table::Record r = vende.blankRecord();
            r.setString("VENCOD", cod);
            r.setString("VENNOM", nom);
            // A test looks for this text in every text value of the tape, so it must be filled in
            // and must not occur in another column's data.
            r.setString("PASSW", "secreto");
            vende.append(r);
        }
    }
    {
        // Only 0001 exists, so lines with a blank customer or 9999 find no name here, and the tape
        // must still keep them.
        table::Table cliente = table::Table::open(folder / "CLIENTE.dbf", tables::cliente());
        table::Record r = cliente.blankRecord();
        r.setString("CLICOD", "0001");
        r.setString("CLINOM", "PEREZ JUAN");
        cliente.append(r);
    }
}

}  // namespace korvex::accounts::testing
