/*
 * Describes the engine's tables and reads one printer set-up out of a conffis file. Each
 * definition is built on its first call and then shared by reference, so callers and the list in
 * all() see the same objects. readConffis walks the rows in file order and copies the chosen one
 * into a plain struct, which stays usable after the table is closed.
 */
#include "engine/core/tables.h"

#include "platform/table/table.h"
#include "platform/table/value.h"

namespace korvex::engine::tables {

using korvex::table::FieldDef;
using korvex::table::FieldType;
using korvex::table::TableDef;

namespace {

FieldDef text(const char* name, int length) {
    return {name, FieldType::Character, length, 0};
}
FieldDef number(const char* name, int length, int decimals = 0) {
    return {name, FieldType::Numeric, length, decimals};
}
FieldDef date(const char* name) {
    return {name, FieldType::Date, 8, 0};
}

}  // namespace

const TableDef& conffis() {
    // A function-local static lives until the program ends, so a caller may keep the reference.
    // The order of the entries is the record order, so moving one changes the layout of tables
    // created from it.
    static const TableDef def{
        "CONFFIS",
        {
            number("ID", 4),  // a row number for the editor's grid; nothing reads it
            text("MODELO", 20),
            text("SIGLA", 8),
            text("PUERTO", 4),
            text("VELOCIDAD", 12),
            number("PUNTOV", 1),
            number("PPREVTA", 1),
            number("TIEMPO", 5),  // milliseconds; 800 is the usual value
            text("RUTAFISCAL", 20),
            text("RUTADBF", 20),
            text("MARCA", 1),
        },
        {},
    };
    return def;
}

const TableDef& mimovim4() {
    static const TableDef def{
        "MIMOVIM4",
        {
            text("MARCA", 1),
            number("MOVREN", 4),
            number("MOVCANT", 4),
            text("NOMBRE", 30),
            text("PRESENTA", 24),
            number("MOVPUN", 13, 2),
            number("MOVDTO", 13, 2),
            number("MOVEQU", 8, 2),
            text("MOVVEND", 2),
            text("MOVEST", 1),
            text("MOVCLI", 4),
            number("MOVFRA", 4),
            number("MOVIVA", 13, 2),
            date("MOVFEC"),
            text("MOVART", 7),
            number("UNIDADES", 4),
            number("GRAVADO", 1),
            number("MOVDRFCIA", 13, 2),
        },
        {},
    };
    return def;
}

const TableDef& comprob() {
    static const TableDef def{
        "COMPROB",
        {
            text("DETALLE", 30),  // what the kind list shows
            text("ID", 1),        // "F" invoice A, anything else credit note A
        },
        {},
    };
    return def;
}

std::optional<PrinterSetup> readConffis(const std::filesystem::path& file, ConffisRow choice) {
    korvex::table::Table t = korvex::table::Table::open(file);
    for (bool on = t.first(); on; on = t.next()) {
        // With First the left side is false, so MARCA is not looked at and the loop returns on its
        // first pass.
        if (choice == ConffisRow::FirstMarked && t.getString("MARCA") != "X")
            continue;
        PrinterSetup s;
        s.modelo = t.getString("MODELO");
        s.sigla = t.getString("SIGLA");
        s.puerto = t.getString("PUERTO");
        s.velocidad = t.getString("VELOCIDAD");
        s.rutafiscal = t.getString("RUTAFISCAL");
        s.rutadbf = t.getString("RUTADBF");
        s.marca = t.getString("MARCA");
        s.puntov = static_cast<int>(t.getDecimal("PUNTOV").toInt64());
        s.pprevta = static_cast<int>(t.getDecimal("PPREVTA").toInt64());
        s.tiempo = static_cast<int>(t.getDecimal("TIEMPO").toInt64());
        // Taken from the raw field, because a blank PUNTOV and a stored 0 give the same number; as
        // text they are "" and "0".
        s.puntovText = std::string(korvex::table::trim(t.record().raw("PUNTOV")));
        s.pprevtaText = std::string(korvex::table::trim(t.record().raw("PPREVTA")));
        return s;
    }
    return std::nullopt;
}

const std::vector<const TableDef*>& all() {
    // The pointers lead to the statics above and stay valid. A new table has to be added here by
    // hand, or callers of this list will not see it.
    static const std::vector<const TableDef*> defs{&conffis(), &mimovim4(), &comprob()};
    return defs;
}

}  // namespace korvex::engine::tables
