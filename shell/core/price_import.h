#pragma once
// The price imports of the update packages, over the product table STOCK:
// the drug price file MANUAL.DAT (`sto2000`, and `cambiaprecio` of the
// update form) and the perfumery list perfu.txt (`sto20dds`). No Qt: the
// forms show what the hooks report.
//
// The files come from outside and are read defensively:
//   1. Records are fixed-length blocks; a block that is short (an
//      end-of-file mark), whose code is not all digits after leading blanks
//      or is 0, whose numeric fields hold other bytes, or whose values do not
//      fit their fields, is skipped and counted by reason, never applied in
//      part.
//   2. Texts are the stored bytes (Windows-1252), upper-cased as
//      Windows-1252 letters.
//   3. A record is all or nothing: every STOCK row it changes is locked
//      (with the caller's LockWait: the standard prompt, Esc skips the
//      record), read again under the lock, and only the fields the import
//      owns are written, so that a sale booked meanwhile (`stoact`,
//      `stofra`) stays.
//   4. Rows marked deleted are seen in STOCK only: a key held by several
//      live rows writes each; held only by deleted rows, the first is
//      updated and stays deleted. A key repeated in the file is one product.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::shell {

inline constexpr std::size_t kDrugRecordLength = 158;
inline constexpr std::size_t kPerfumeryRecordLength = 144;

// Texts of the screens (UTF-8, as the operator reads them).
inline constexpr std::string_view kDrugImportTitle =
    "ALTA,BAJA y MODIFICACIONES DE PRECIO POR ARCHIVO";
inline constexpr std::string_view kPerfumeryImportTitle =
    "ALTA,BAJA y MODIFICACIONES DE PRECIO PERFUMERIA DDS";
inline constexpr std::string_view kWaitText = "ESPERE";
inline constexpr std::string_view kAdditionsPanel = "ALTA DE PRODUCTOS";
inline constexpr std::string_view kUpdatesPanel = "MANTENIMIENTO DE PRECIO";
inline constexpr std::string_view kCannotOpen = "ERROR IMPOSIBLE ABRIR EL ARCHIVO PRECIOS";
inline constexpr std::string_view kCannotRead = "ERROR IMPOSIBLE LEER EL ARCHIVO PRECIOS";
inline constexpr std::string_view kImportEnd = "FIN DE ACTUALIZACION DE DATOS DE PRODUCTOS";
inline constexpr std::string_view kNoMarkup = "PORCENTAJE NO ENCONTRADO";

// Why a record was not applied.
enum class Skip {
    ShortBlock,    // fewer bytes than a record
    BadCode,       // code not all digits after leading blanks, or 0
    BadNumber,     // a numeric field with other bytes
    DoesNotFit,    // a value wider than its STOCK field
    BlankBarcode,  // perfumery: the bar code is blank
    CodeHeld,      // perfumery: a new product whose "D" code STOCK holds
    Locked,        // a row's lock was refused (Esc at the prompt)
};
std::string_view skipText(Skip reason);  // "bloque corto", ...

enum class Outcome {
    Added,      // a new product
    Updated,    // a held product repriced
    Withdrawn,  // a held product marked withdrawn
    Unchanged,  // perfumery: found in a section the list does not update
    NotAdded,   // perfumery: a public-price record of a product not held
};
std::string_view outcomeText(Outcome outcome);

struct ImportCounts {
    long read = 0;  // records read, short blocks included
    std::map<Outcome, long> outcomes;
    std::map<Skip, long> skips;
    std::map<Skip, long> firstSkipped;  // the first record number of each reason
    long skipped() const;
    long count(Outcome o) const;
    long count(Skip s) const;
};

// What the screen shows after each record.
enum class Panel { None, Additions, Updates };
struct ImportStep {
    long record = 0;  // records read so far (1 for the first)
    Panel panel = Panel::None;
    std::string line;  // name, presentation, laboratory and price (stored bytes)
};

struct ImportHooks {
    table::LockWait wait = table::LockWait::tryOnce();
    std::function<void(const ImportStep&)> step;
    // One record skipped, with the detail for the log.
    std::function<void(long record, Skip reason, const std::string& detail)> skipped;
    std::string today;  // yyyymmdd, for `fechamodi` of the perfumery list
};

enum class ImportEnd { Done, CannotOpen, Empty, NoMarkup };
struct ImportReport {
    ImportEnd end = ImportEnd::Done;
    ImportCounts counts;
};

// The end message: the counts by outcome and by skip reason, with the first
// record number of each reason (UTF-8 lines after kImportEnd).
std::string importSummary(const ImportCounts& counts);

// ---- the drug price file

struct DrugRecord {
    std::string troquel, nombre, presenta;  // the name as read (44), upper-cased
    table::Decimal mfijo2;
    std::string iomaNor, iomaInt, laborator;  // laborator as read (16)
    table::Decimal precio;
    std::string fechamodi;  // yyyymmdd or "" for a blank or impossible date
    std::string psico, importado, anexo;
    int gravado = 0;
    std::string pami, labora;
    std::string codigo;  // the code right-aligned in 7
    std::string bajas, codbarra;
    std::int64_t unidades = 0;
    std::string heladera, sifar;
};
struct Decoded {
    std::optional<DrugRecord> record;
    Skip reason = Skip::ShortBlock;
    std::string detail;
};
Decoded decodeDrugRecord(std::string_view block);

// `LETRAS`, live rows in table order.
struct LetterRule {
    char letra;
    char letra1;
};
std::vector<LetterRule> readLetras(table::Table& letras);
// `camletra`: each rule in order over the name and the presentation; a text
// a rule's letter occurs in becomes its first `width` characters after
// leading blanks, the letter replaced throughout.
void camletra(std::string& nombre, std::string& presenta, const std::vector<LetterRule>& rules);

// `STO2000`: which descriptive fields the file may overwrite.
struct Sto2000 {
    // nombre, presenta, labora, laborator, unidades, codbarra (rows 1 to 6)
    std::array<bool, 6> permiso{};
};
Sto2000 readSto2000(table::Table& sto2000);

// Reads `manualDat` into `stock` (opened with STO1 first, its order in use).
// Nothing is written when the file cannot be opened or is empty.
ImportReport importDrugFile(const std::filesystem::path& manualDat, table::Table& stock,
                            const std::vector<LetterRule>& letras, const Sto2000& permits,
                            const ImportHooks& hooks);

// ---- the perfumery list

// The markup of the distributor: `porcenteje` of the live LABOR row "DDS";
// nullopt when there is none or it is 0 or below (no list price can be
// formed).
std::optional<table::Decimal> perfumeryMarkup(table::Table& labor);

// Reads `perfuTxt` into `stock` (opened with STO7 first, and STO1).
// NoMarkup without a markup: nothing is read or written.
ImportReport importPerfumeryList(const std::filesystem::path& perfuTxt, table::Table& stock,
                                 const std::optional<table::Decimal>& markup,
                                 const ImportHooks& hooks);

}  // namespace korvex::shell
