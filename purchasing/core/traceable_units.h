#pragma once
// Traceable units: one closed pack each, recorded in PRMALOTE.
//
// Receiving one unit (receiveUnit) keeps these rules:
//   1. The product is found first; a code STOCK does not hold writes nothing.
//   2. The unit (product code and serial, PRMALOTE's key) must be new; a
//      blank serial is no identity and is refused.
//   3. The PRMALOTE row is put together before anything is written, so that
//      a value too wide for its field refuses the unit with nothing written.
//   4. The pack moves by stock's movement rule (its STOCK and CRITICO rows,
//      under the product's lock with the caller's wait); only then is the
//      unit row appended. A pack moved whose unit row then fails is told
//      and logged with what is left.
// Taking one out (takeOut): the unit in stock is locked and read again, its
// own product's pack moves, then the unit is marked out (can_stock 0).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/table/lock_wait.h"
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "purchasing/core/answer_file.h"
#include "stock/core/movement.h"

namespace korvex::purchasing {

// The number a text's digits make after leading blanks ("  001234" is 1234);
// 0 when it does not begin with a digit; nullopt when it has more digits
// than `maxDigits`.
std::optional<std::int64_t> numericValue(std::string_view text, int maxDigits);

struct UnitFields {
    std::string codigo;  // STOCK.codigo
    std::string serie, lote, fecIng, gtin;
    std::string fecVenc;  // yyyymmdd or empty
    std::string supplier, point;
    std::int64_t number = 0;
    std::int64_t valiCompr = 0, valiOrige = 0, glnCompr = 0;
};

enum class UnitOutcome {
    Received,
    NoProduct,      // "Producto no encontrado": nothing written
    Duplicate,      // "PRODUCTO YA INGRESADO... PONGA MAS CUIDADO": nothing written
    BlankSerial,    // nothing written
    DoesNotFit,     // a value too wide for PRMALOTE: nothing written
    PackNotMoved,   // the movement rule wrote nothing (a lock given up): nothing written
    UnitRowFailed,  // the pack moved, the unit row was not written (logged)
};
struct UnitResult {
    UnitOutcome outcome = UnitOutcome::Received;
    std::string detail;  // what the movement rule or the table said
};

struct TraceTables {
    table::Table& stock;     // STOCK, with the owner's indexes
    table::Table& critico;   // CRITICO
    table::Table& prmalote;  // PRMALOTE
};

// The live STOCK row whose codbarra is exactly `barcode` (13 characters,
// blank-padded; a prefix would hand the unit to another product).
std::optional<std::string> productByBarcode(table::Table& stock, std::string_view barcode);
// A live product with this code.
bool productExists(table::Table& stock, std::string_view codigo);
// A PRMALOTE row (in stock or taken out) for this product and serial.
bool unitRecorded(table::Table& prmalote, std::string_view codigo, std::string_view serie);

// graprmalote's row for `u`, received now. Throws TableError(ValueDoesNotFit).
table::Record unitRow(const table::Table& prmalote, const UnitFields& u, const os::DateTime& now);

UnitResult receiveUnit(TraceTables& t, shell::ErrorLog& reporter, const UnitFields& u,
                       const stock::TraceableUnit& movement, const table::LockWait& wait,
                       os::Clock& clock = os::clock());

// One TRRECIBO record as a unit (the product looked up by the GTIN's
// characters 2-14); nullopt fields leave the outcome in `refused`.
struct AnswerUnit {
    std::optional<UnitFields> unit;
    UnitOutcome refused = UnitOutcome::Received;
};
AnswerUnit answerUnit(table::Table& stock, const AnswerRecord& r);

// The serial search: the distinct PRMALOTE rows of one product (its code as
// STOCK holds it, trailing blanks aside; never a longer code that begins
// with it) still in stock and
// recorded from `from` to `to` (yyyymmdd, both included), in TMPMALOT's
// fields, by fec_alta then num_serie.
table::Result unitsInStock(table::Table& prmalote, std::string_view codigo, std::string_view from,
                           std::string_view to);
// Replaces the rows of TMPMALOT (held exclusively) with `units`.
void writeTmpmalot(table::Table& tmpmalot, const table::Result& units);

enum class TakeOutOutcome {
    TakenOut,
    NotIdentified,  // "NO IDENTIFICADO": no such unit in stock
    Locked,         // the unit's lock was given up: nothing written
    PackNotMoved,   // the movement rule wrote nothing: the unit stays in stock
    MarkFailed,     // the pack moved, the mark did not (logged)
};
struct TakeOutResult {
    TakeOutOutcome outcome = TakeOutOutcome::TakenOut;
    std::string detail;
};
TakeOutResult takeOut(TraceTables& t, shell::ErrorLog& reporter, std::string_view codigo,
                      std::string_view serie, const std::string& operatorCode,
                      const table::LockWait& wait, os::Clock& clock = os::clock());

}  // namespace korvex::purchasing
