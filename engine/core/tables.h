#pragma once
// The tables the fiscal engine owns: their fields, in record order, and their
// index files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::engine::tables {

const korvex::table::TableDef& conffis();   // printer configuration, no index
const korvex::table::TableDef& mimovim4();  // lines of the pre-sale being printed
// The document kinds of the manual class-A invoice, site data in the engine
// folder that no form writes.
const korvex::table::TableDef& comprob();
inline constexpr std::string_view kComprobPath = "c:\\korvex\\motorEpson\\comprob";

// The two copies of conffis, the only spellings of their paths: the engine's
// own, set up with the engine and read by the engine and the manual class-A
// invoice (no program writes it), and the data folder's, read by the main
// program's forms and edited by the configuration form (..\data\conffis
// seen from either form folder).
inline constexpr std::string_view kEngineConffisPath = "c:\\korvex\\motorEpson\\conffis";
inline constexpr std::string_view kDataConffisPath = "c:\\korvex\\data\\conffis";

// One printer set-up as stored: texts padded to their widths (each reader
// trims what it trims), numbers blank as 0.
struct PrinterSetup {
    std::string modelo, sigla, puerto, velocidad, rutafiscal, rutadbf, marca;
    int puntov = 0;   // fiscal point-of-sale digit
    int pprevta = 0;  // pre-sale point digit
    int tiempo = 0;   // polling interval, milliseconds
    // The two digits as stored, trimmed: a blank or a damaged one reads as 0
    // above, and only the engine refuses it.
    std::string puntovText, pprevtaText;
};

enum class ConffisRow {
    // The first row, in file order, whose marca is exactly "X" (a lower-case
    // "x" marks nothing): the engine, the manual class-A invoice and the
    // pending pre-sale form.
    FirstMarked,
    // The first row of the file, marked or not: the credit note, the
    // cash-register mode, the closings and the fiscal-memory reports.
    First,
};

// The row `choice` takes from the conffis table at `file`; nullopt when there
// is none (no row, or no row marked). TableError when the table cannot be read.
std::optional<PrinterSetup> readConffis(const std::filesystem::path& file, ConffisRow choice);

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::engine::tables
