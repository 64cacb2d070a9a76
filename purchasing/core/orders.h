#pragma once
// The shortage list and the wholesaler orders: the product entry rule that
// the shortage screen and the order review share, the list of products to
// order (FALTAS with STOCK) and its write-back, order generation under the
// wholesaler's row lock and the FALTAS file lock, the order review's line
// edits and the wholesaler's order text file. No Qt: the forms hand in the
// open tables, the lock policy and the operator's answers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/table/lock_wait.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::purchasing {

// ---- the product entry rule

// Messages of a code that finds no product, titled "Atención" (the blanks are
// the system's own).
inline constexpr std::string_view kNoTroquelProduct = " Producto por Troquel no Encontrado..!! ";
inline constexpr std::string_view kNoBarcodeProduct = " Producto por Cod.Barras no Encontrado..!! ";

struct EntrySteps {
    // Shows one message (Windows-1252) and waits for OK.
    std::function<void(std::string_view message)> tell;
    // Opens the name picker with `prip` (upper case, Windows-1252); the
    // chosen product's codigo, or nullopt when it was left with Esc.
    std::function<std::optional<std::string>(std::string_view prip)> pickByName;
};

enum class EntryKind {
    Blank,    // nothing typed: nothing happens
    Troquel,  // no letter, 7 characters or fewer: prefix seek on STO4
    Barcode,  // no letter among the first 7, longer: prefix seek on STO7
    Name,     // a letter among the first 7: the name picker
};
// `typed` without its trailing blanks decides the kind.
EntryKind classifyProductEntry(std::string_view typed);

// The whole rule: the STOCK record number of the product taken, or nullopt
// (after the not-found message, or when the picker chose none). The handle's
// order in use is kept; its current record is not.
std::optional<std::uint32_t> enterProduct(std::string_view typed, table::Table& stock,
                                          const EntrySteps& steps);

// A quantity typed in a grid: a whole number that fits N6 (-99999..999999),
// blanks around it allowed; nullopt otherwise.
std::optional<std::int64_t> parseQuantity(std::string_view typed);

// ---- the shortage list ("Productos a Pedir")

// The lines of FALTAS rows with falcan above 0 that have a STOCK product,
// identical lines once, in nombre, presenta order; columns FALCAN, FALEST,
// NOMBRE, PRESENTA, LABORATOR, PRECIO, STOACT, FALJUE, FALCOD, CODIGO, FALNOM.
table::Result shortageLines(table::Table& faltas, table::Table& stock);

// A new FALTAS row: the product's code and quantity 1, every other field
// blank. Returns its record number.
std::uint32_t addShortage(table::Table& faltas, std::string_view codigo);

// What a change of one line reached.
struct ShortageChange {
    std::size_t changed = 0;           // rows written
    std::size_t changedElsewhere = 0;  // rows whose field no longer held the value read
    std::size_t refused = 0;           // rows left because their lock was refused
    bool reachedNone() const { return changed == 0; }
};
// Sets `field` (FALCAN or FALJUE) to `value` on every FALTAS row of `falcod`
// whose field still holds `read`, each under its record lock (with `wait`)
// and read again under it. A refused lock stops there: the rows after it are
// counted as refused and left as they are.
ShortageChange changeShortage(table::Table& faltas, std::string_view falcod, std::string_view field,
                              const table::Value& read, const table::Value& value,
                              const table::LockWait& wait);

// ---- wholesalers and order generation ("Generacion Pedidos")

struct Wholesaler {
    std::uint32_t recno = 0;
    std::string code;             // COD_DROG as stored
    std::string name;             // NOM_DROG
    std::int64_t nextNumber = 0;  // ULT_PEDI
    std::string archenv;          // ARCHENV without trailing blanks
};
// The live row of `code` (compared exactly over three characters).
std::optional<Wholesaler> findWholesaler(table::Table& drogueri, std::string_view code);
// Every live wholesaler in code order (the pop-up list).
std::vector<Wholesaler> allWholesalers(table::Table& drogueri);

// Order numbers that still fit the five digits of the table's name.
inline constexpr std::int64_t kLastOrderNumber = 99999;
// COD_DROG must be three letters or digits, since it begins a file name.
bool isValidWholesalerCode(std::string_view code);
// "ABC" and 12 give "ABC00012.DBF".
std::string orderTableName(std::string_view code, std::int64_t number);
// A file name without folder, drive, separator or "..", as ARCHENV and
// PEDDETA must be: a name read from a table must not leave its folder.
bool isPlainFileName(std::string_view name);

struct Generation {
    enum Status {
        Generated,          // table, number, register row and zeroing all done
        Empty,              // nothing selected: an empty table left, nothing else changed
        Locked,             // a lock refused (Esc): nothing written
        NoSuchWholesaler,   // the row went away
        BadCode,            // COD_DROG is no file-name stem
        NumberTooLarge,     // ULT_PEDI no longer fits the five digits
        AlreadyRegistered,  // PEDINRO names this table: a registered order is never replaced
        ShortagesLeft,      // the order is registered but FALTAS was not set to 0
    };
    Status status = Locked;
    std::int64_t number = 0;
    std::string tableName;
    std::size_t lines = 0;
    std::size_t rowsZeroed = 0;
    std::string detail;  // English, for the log (ShortagesLeft)
};

// Generates the order of wholesaler `code` for section `rubro` ("T": all)
// into `dbfFolder`. Takes the DROGUERI row lock and the FALTAS file lock
// together (a refused one lets go of the other before `wait` asks again),
// then fills the order table, advances ULT_PEDI, appends the PEDINRO row and
// sets the selected FALTAS rows to 0. Throws TableError for a failure before
// the number advanced (the locks let go, the shortages untouched).
Generation generateOrder(const std::filesystem::path& dbfFolder, table::Table& drogueri,
                         table::Table& faltas, table::Table& stock, table::Table& pedinro,
                         std::string_view code, std::string_view rubro, const table::LockWait& wait,
                         const os::DateTime& now);

// ---- order review ("Visualiza Pedidos")

// The PEDINRO rows of one wholesaler, one per order number (its last row),
// in ascending PEDNRO; the register's six columns.
table::Result ordersOf(table::Table& pedinro, std::string_view code);

// Appends a line of quantity 1 for the STOCK row `stockRecno`. Returns its
// record number.
std::uint32_t appendOrderLine(table::Table& order, table::Table& stock, std::uint32_t stockRecno);

enum class LineRemoval { Removed, Restored };
// "Borrar": a live line is cleared and marked deleted; a deleted one gets its
// mark back off (cleared, so it carries no quantity). Locked when refused.
LineRemoval removeOrderLine(table::Table& order, std::uint32_t recno, const table::LockWait& wait);

// ---- the wholesaler's order file

// One line of the file (CR LF included): codbarra without trailing blanks,
// 15 characters of nombre and of presenta, falcan in three digits.
std::string orderFileLine(std::string_view codbarra, std::string_view nombre,
                          std::string_view presenta, std::int64_t falcan);

struct OrderFile {
    bool written = false;
    std::size_t lines = 0;
    std::vector<std::string> tooLarge;  // nombre of lines above 999: nothing written
    std::string error;                  // English, for the log, when not written
};
// The whole file's bytes from the live lines of `order` in stored order
// (blank barcodes and quantities of 0 or below skipped), or the lines that
// do not fit.
OrderFile orderFileBytes(table::Table& order, std::string& bytes);
// Writes the file: a scratch file beside `target`, then the old file to the
// trash, then the scratch file renamed. A failure leaves the old file as it
// was (or in the trash when only the rename failed, which `error` says).
OrderFile writeOrderFile(table::Table& order, const std::filesystem::path& target);

}  // namespace korvex::purchasing
