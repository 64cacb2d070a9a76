#pragma once
// The stock-movement rule: the one way any program of the system changes a
// product's stock counters, and the log row (CRITICO) each change leaves.
//
// Every change of one counter is made under both the product row's record
// lock and the log's file lock, taken together through the caller's LockWait
// (try once, wait, the standard prompt, bounded retry). The two locks are one
// attempt: a refused one lets go of the other before the policy waits or asks,
// so no prompt ever waits while this rule holds a lock, and a change is never
// made without the lock its log row needs. What happened comes back in a
// MovementResult; every problem also goes to the error log (the shell's
// ErrorLog, SYS_ERR in the programs) so that the caller only has to tell the operator.
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"
#include "shell/core/error_log.h"

namespace korvex::stock {

// The tables the rule works on, opened shared by the caller. The rule moves
// the handles' current records.
struct MovementTables {
    table::Table& stock;             // STOCK
    table::Table& critico;           // CRITICO
    table::Table* faltas = nullptr;  // FALTAS, for the return paths that lower it
};

enum class MovementOutcome {
    ChangedAndLogged,  // every counter change made has its CRITICO row
    NotChanged,        // nothing was written to STOCK or CRITICO
    LogRowMissing,     // STOCK changed but a CRITICO row could not be written
};

enum class MovementProblem {
    None = 0,
    ProductNotFound = 1,   // no live STOCK row with that code
    ProductLocked = 2,     // the product row's lock was refused
    LogLocked = 3,         // the log's lock was refused
    DoesNotFit = 4,        // the new counter does not fit its field
    LogWriteFailed = 5,    // the log append failed after the change was written
    CarryNotMade = 6,      // the return was made, the carry of a pack was not
    FaltasNotLowered = 7,  // the shortage list could not be lowered
};

enum class FaltasOutcome {
    NotApplicable,  // this path does not touch FALTAS for this line
    Lowered,
    NoRow,   // the product is not on the shortage list: nothing to lower
    Locked,  // the FALTAS row's lock was refused: falcan unchanged
    Failed,  // the write was refused (a value that does not fit)
};

// One change of one counter, as its log row records it.
struct CounterChange {
    char counter = ' ';  // 'A' stoact (closed packs), 'F' stofra (loose units)
    std::int64_t before = 0;
    std::int64_t after = 0;
};

struct MovementResult {
    MovementOutcome outcome = MovementOutcome::NotChanged;
    MovementProblem problem = MovementProblem::None;  // the first one met
    std::vector<CounterChange> changes;               // in the order they were made
    int logRows = 0;                                  // CRITICO rows appended
    bool carried = false;                             // loose units made a pack
    FaltasOutcome faltas = FaltasOutcome::NotApplicable;
    // For the operator: empty when everything asked for was done. Each line
    // was also sent to the shell::ErrorLog.
    std::string message;

    bool changed() const { return outcome != MovementOutcome::NotChanged; }
    bool complete() const { return message.empty(); }
};

// The paths that return goods to stock; they differ in their FALTAS effect.
enum class ReturnPath {
    Cancellation,  // pre-sale cancelled: falcan lowered by q, pack or loose line
    CreditNote,    // credit note: falcan lowered by q for loose-unit lines only
};

// One returned line (rules R1 and R2).
struct ReturnLine {
    std::string codigo;             // STOCK.codigo (MOVIM.movart)
    std::int64_t quantity = 0;      // in the line's own unit; negative lowers the stock
    bool looseUnits = false;        // the line is marked 'F'
    std::int64_t unitsPerPack = 0;  // the line's unidades; 0 or less makes no carry
    std::string point;              // voucher point (4 characters)
    std::int64_t number = 0;        // voucher number
    std::string operatorCode = "99";
};

// One traceable unit received or removed (rules R3 and R4).
struct TraceableUnit {
    enum class Direction { In, Out };
    std::string codigo;
    Direction direction = Direction::In;
    std::string operatorCode;  // the login's seller code
    std::string supplier;      // cripro
    std::string point;         // critem
    std::string number;        // crinro, as it is to be stored

    // A unit confirmed by an answer file: critem the invoice number's first
    // four characters, crinro its characters 6 to 13 read as a number,
    // right-aligned in 8.
    static TraceableUnit fromAnswerFile(std::string codigo, std::string operatorCode,
                                        std::string_view invoiceNumber);
    // A unit entered by hand: critem the typed point trimmed, crinro the
    // typed number without leading blanks, at most 8 characters.
    static TraceableUnit fromManualEntry(std::string codigo, std::string operatorCode,
                                         std::string supplier, std::string_view typedPoint,
                                         std::string_view typedNumber);
    // A unit taken out of stock: no supplier, point or number.
    static TraceableUnit removal(std::string codigo, std::string operatorCode);
};

// A voucher number right-aligned in 8 characters, as keys and crinro hold it.
std::string voucherNumberText(std::int64_t number);

// The movement types this system writes.
inline constexpr std::string_view kReturnType = "AN";
inline constexpr std::string_view kTraceableType = "40";

class MovementRule {
  public:
    MovementRule(MovementTables tables, shell::ErrorLog& reporter, os::Clock& clock = os::clock());

    // R1 (pack line) and R2 (loose-unit line, with at most one carry), then
    // the path's FALTAS effect. `wait` governs every lock the line takes.
    MovementResult returnLine(const ReturnLine& line, ReturnPath path, const table::LockWait& wait);

    // R3 (in) and R4 (out): one closed pack, one '40' row. A refused lock
    // changes nothing and writes no log row.
    MovementResult moveTraceableUnit(const TraceableUnit& unit, const table::LockWait& wait);

  private:
    struct Step;
    // Both log under "actstock" with the line of their caller.
    MovementResult fail(MovementResult r, MovementProblem p, const std::string& what,
                        std::source_location at = std::source_location::current());
    void note(MovementResult& r, MovementProblem p, const std::string& what,
              std::source_location at = std::source_location::current());
    void lowerFaltas(MovementResult& r, std::string_view codigo, std::int64_t by,
                     const table::LockWait& wait);

    MovementTables t_;
    shell::ErrorLog& reporter_;
    os::Clock& clock_;
};

// R5, the zeroing: on every live row stoini := stoact, stoi_e := stofra, then
// both counters 0 (one write per row, under its record lock). No log row.
struct ZeroingResult {
    std::uint32_t rows = 0;     // rows zeroed
    std::uint32_t skipped = 0;  // rows whose lock was refused or write failed
    std::string message;        // for the operator; empty when none was skipped
};
ZeroingResult zeroStock(table::Table& stock, const table::LockWait& wait,
                        shell::ErrorLog& reporter);

// R6, the units-per-pack repair: unidades := 1 wherever it is 0. No log row.
struct RepairResult {
    std::uint32_t rows = 0;
    std::uint32_t skipped = 0;
    std::string message;
};
RepairResult repairUnitsPerPack(table::Table& stock, const table::LockWait& wait,
                                shell::ErrorLog& reporter);

}  // namespace korvex::stock
