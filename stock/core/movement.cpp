/*
 * Changes the stock counters of products under lock and logs each return or traceable unit. Such a
 * movement finds its product, tries out its log row, takes the product and log locks together,
 * reads the row again, writes the counter and appends the log row. A return may then turn loose
 * units into one pack and, with those locks gone, lower the shortage list. Problems gather in the
 * MovementResult and go to the error log in the same step. Zeroing and the units-per-pack repair
 * stay outside this sequence: they edit STOCK row by row under record locks and append no log row.
 */
#include "stock/core/movement.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/table/errors.h"
#include "platform/table/operator_text.h"
#include "stock/core/product_finder.h"

namespace korvex::stock {

using table::ErrorCode;
using table::LockWait;
using table::Record;
using table::Table;
using table::TableError;

namespace {

constexpr std::string_view kProcedure = "actstock";

std::int64_t whole(const Record& r, std::string_view field) {
    return r.getDecimal(field).toInt64();
}

// Strips blanks only, so tabs stay. For "  AB " the bounds are 2 and 3 and two characters are
// kept; an empty or all-blank text gives an empty string.
std::string trimmed(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Any mark other than 'F' means the closed-pack counter.
std::string counterName(char counter) {
    return counter == 'F' ? "STOFRA" : "STOACT";
}

// Holds the product row's lock and the log's lock for one application of
// the rule; lets both go however the application ends.
class HeldLocks {
  public:
    HeldLocks(Table& stock, Table& critico) : stock_(stock), critico_(critico) {}
    ~HeldLocks() { release(); }
    // A copy would hold the same two locks and its destructor would release them a second time.
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;

    // Both locks as one attempt under `wait`. A refused one lets go of the
    // other, so the policy's waiting or prompt never holds a lock. `refused`
    // names the one that was refused last.
    bool take(std::uint32_t recno, const LockWait& wait, MovementProblem& refused) {
        recno_ = recno;
        // One attempt as the wait policy asks for it: not blocking, it gives up after a single
        // round; blocking, it repeats until both locks are held.
        auto attempt = [&](bool blocking) {
            for (;;) {
                if (!stock_.lockRecord(recno, LockWait::tryOnce())) {
                    refused = MovementProblem::ProductLocked;
                } else if (!critico_.lockFile(LockWait::tryOnce())) {
                    // The product lock was won but the log's was not, so it is given back before
                    // the pause or the return.
                    stock_.unlockRecord(recno);
                    refused = MovementProblem::LogLocked;
                } else {
                    // Set only when both locks are held, so release() after a refused take()
                    // unlocks nothing.
                    held_ = true;
                    return true;
                }
                // Two locks cannot be waited for in the kernel at once
                // without risking a deadlock with a program that takes them
                // the other way round: poll instead.
                if (!blocking)
                    return false;
                // No lock is held during this pause, so other programs can finish with either one.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        // `refused` can keep a value from an earlier round even when a later one succeeds, so it
        // means something only when this returns false.
        return wait.run(attempt);
    }

    // Clearing the flag first makes a second call harmless. The locks go in the reverse of the
    // order they were taken.
    void release() {
        if (!held_)
            return;
        held_ = false;
        critico_.unlockFile();
        stock_.unlockRecord(recno_);
    }

  private:
    Table& stock_;
    Table& critico_;
    std::uint32_t recno_ = 0;
    bool held_ = false;
};

// The part of a log row that differs between movements; code, operator and time are passed
// separately. `before` and `after` stay 0 in a trial row. `type` is only a view, so its text must
// outlive the row.
struct LogRow {
    std::string_view type;
    std::int64_t quantity = 0;
    std::int64_t before = 0;
    std::int64_t after = 0;
    std::string supplier;
    std::string point;
    std::string number;
    bool withExpiry = false;
    char counterMark = ' ';
};

}  // namespace

// Pads on the left with blanks: 1234 becomes four blanks and "1234". A number of eight or more
// characters comes back whole, never cut.
std::string voucherNumberText(std::int64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() >= 8)
        return digits;
    return std::string(8 - digits.size(), ' ') + digits;
}

// With "0001-00001234" the point is "0001", the eight characters from index 5 read as 1234, and
// the stored number is four blanks and "1234". The direction keeps its default, In.
TraceableUnit TraceableUnit::fromAnswerFile(std::string codigo, std::string operatorCode,
                                            std::string_view invoiceNumber) {
    TraceableUnit u;
    u.codigo = std::move(codigo);
    u.operatorCode = std::move(operatorCode);
    u.point = std::string(invoiceNumber.substr(0, std::min<std::size_t>(4, invoiceNumber.size())));
    // Characters 6 to 13 read as a number: leading blanks skipped, digits up to
    // the first other character (a text without digits reads 0).
    std::string_view digits = invoiceNumber.size() > 5 ? invoiceNumber.substr(5, 8) : "";
    // For an empty or all-blank text this is npos, the loop does not run and the number stays 0.
    // At most eight digits are read, so the sum cannot overflow.
    std::size_t i = digits.find_first_not_of(' ');
    std::int64_t n = 0;
    for (; i != std::string_view::npos && i < digits.size() && digits[i] >= '0' && digits[i] <= '9';
         ++i) {
        n = n * 10 + (digits[i] - '0');
    }
    u.number = voucherNumberText(n);
    return u;
}

// Unlike an answer file's number, the typed one stays text: it is neither converted nor
// right-aligned, so " 0012" is kept as "0012" with its zeros. An all-blank number becomes an empty
// string.
TraceableUnit TraceableUnit::fromManualEntry(std::string codigo, std::string operatorCode,
                                             std::string supplier, std::string_view typedPoint,
                                             std::string_view typedNumber) {
    TraceableUnit u;
    u.codigo = std::move(codigo);
    u.operatorCode = std::move(operatorCode);
    u.supplier = std::move(supplier);
    u.point = trimmed(typedPoint).substr(0, 4);
    auto b = typedNumber.find_first_not_of(' ');
    u.number = b == std::string_view::npos ? std::string() : std::string(typedNumber.substr(b, 8));
    return u;
}

TraceableUnit TraceableUnit::removal(std::string codigo, std::string operatorCode) {
    TraceableUnit u;
    u.codigo = std::move(codigo);
    u.operatorCode = std::move(operatorCode);
    // The direction makes the movement subtract one pack and leave supplier, point and number
    // blank in its log row.
    u.direction = Direction::Out;
    return u;
}

// The tables, the error log and the clock are held by reference and must outlive the rule.
MovementRule::MovementRule(MovementTables tables, shell::ErrorLog& reporter, os::Clock& clock)
    : t_(tables), reporter_(reporter), clock_(clock) {}

// Adds one problem to the result without ending the movement. The first problem's code is kept,
// while the texts pile up one per line, so a later failure never hides the earlier one.
void MovementRule::note(MovementResult& r, MovementProblem p, const std::string& what,
                        std::source_location at) {
    if (r.problem == MovementProblem::None)
        r.problem = p;
    if (!r.message.empty())
        r.message += '\n';
    r.message += what;
    reporter_.log(kProcedure, static_cast<long>(p), what, at);
}

// Ends a movement that has written nothing: the outcome is left as it came, NotChanged at every
// call here. Passing `at` on makes the error log show the line that called fail(), not this one.
MovementResult MovementRule::fail(MovementResult r, MovementProblem p, const std::string& what,
                                  std::source_location at) {
    note(r, p, what, at);
    return r;
}

namespace {

// Positions `stock` on the product's live row, read again under its lock.
// False when the row is gone (deleted, or re-used for another code).
bool stillThere(Table& stock, std::uint32_t recno, std::string_view codigo) {
    // The record number was found before the lock was held, so the code is compared again. On
    // success the handle stays on this row, and the callers read it from there.
    stock.goTo(recno);
    return !stock.isDeleted() && stock.record().raw("CODIGO") == padded(codigo, 7);
}

// One log row, built apart from its append so that texts that do not fit
// their fields are refused before anything changes.
Record makeLog(Table& critico, const os::DateTime& now, std::string_view codigo,
               std::string_view operatorCode, const LogRow& row) {
    // Starts from a blank record and only fills it; nothing reaches the table until the record is
    // appended. A text or number refused by its field shows up here as a TableError.
    Record rec = critico.blankRecord();
    rec.setString("CRITIP", row.type);
    rec.setString("CRICOD", codigo);
    rec.setInt("CRICAN", row.quantity);
    rec.setDate("CRIFEC", now.yyyymmdd());
    rec.setString("CRIHOR", now.hhmmss());
    rec.setString("CRIOPE", operatorCode);
    rec.setInt("CRIANT", row.before);
    rec.setInt("CRIACT", row.after);
    rec.setString("CRIPRO", row.supplier);
    rec.setString("CRITEM", row.point);
    rec.setString("CRINRO", row.number);
    // The movement's own date when the row is marked for it, otherwise an empty date.
    rec.setDate("CRIVEN", row.withExpiry ? now.yyyymmdd() : "");
    rec.setString("CRIFRAENT", std::string(1, row.counterMark));
    return rec;
}

// Appends one log row; the caller holds the log's lock.
void appendLog(Table& critico, const os::DateTime& now, std::string_view codigo,
               std::string_view operatorCode, const LogRow& row) {
    critico.append(makeLog(critico, now, codigo, operatorCode, row));
}

}  // namespace

// Example: 8 loose units in stock, 5 returned, 10 per pack. STOFRA goes from 8 to 13 and is logged
// with quantity 5; the carry then takes it from 13 to 3 and raises STOACT by 1, logged with
// quantities 10 and 1. That makes three changes and three log rows. A pack line does only the
// first step, on STOACT.
MovementResult MovementRule::returnLine(const ReturnLine& line, ReturnPath path,
                                        const LockWait& wait) {
    MovementResult r;
    const std::string what = "producto " + trimmed(line.codigo);
    // Found without a lock, so the row can still change or go until stillThere() confirms it.
    auto recno = findByCode(t_.stock, line.codigo);
    if (!recno) {
        return fail(r, MovementProblem::ProductNotFound,
                    "STOCK NO ACTUALIZADO: " + what + " no encontrado");
    }
    const char counter = line.looseUnits ? 'F' : 'A';
    const std::string field = counterName(counter);
    // Loose-unit rows carry the point in front of the number, so that their
    // voucher is told apart from a pack row's; readers take 8 characters.
    const std::string number = line.looseUnits
                                   ? padded(line.point, 4) + voucherNumberText(line.number)
                                   : voucherNumberText(line.number);
    try {
        // A trial row, thrown away: it finds texts or a quantity that do not fit before any lock
        // is taken or counter written. The quantity is logged without its sign; the counters
        // before and after show the direction.
        makeLog(t_.critico, clock_.now(), line.codigo, line.operatorCode,
                {kReturnType, std::llabs(line.quantity), 0, 0, "", line.point, number, false, ' '});
    } catch (const TableError& e) {
        return fail(r, MovementProblem::DoesNotFit,
                    "STOCK NO ACTUALIZADO: " + what + ": " + table::operatorText(e));
    }
    {
        // Lives in a block of its own so that both locks are gone before the shortage list is
        // touched. Waiting for a FALTAS row then never holds up STOCK or CRITICO.
        HeldLocks locks(t_.stock, t_.critico);
        MovementProblem refused = MovementProblem::None;
        if (!locks.take(*recno, wait, refused)) {
            return fail(r, refused,
                        "STOCK NO ACTUALIZADO: " + what +
                            (refused == MovementProblem::LogLocked
                                 ? ": el registro de movimientos (CRITICO) esta en uso"
                                 : " en uso por otro usuario"));
        }
        if (!stillThere(t_.stock, *recno, line.codigo)) {
            return fail(r, MovementProblem::ProductNotFound,
                        "STOCK NO ACTUALIZADO: " + what + " no encontrado");
        }
        // Read after the locks are won, so time spent waiting does not count. All log rows of this
        // line share this moment.
        const os::DateTime now = clock_.now();
        Record row = t_.stock.record();
        const std::int64_t before = whole(row, field);
        try {
            // A negative quantity lowers the counter. If the new value is refused, the line ends
            // with STOCK and CRITICO as they were.
            row.setInt(field, before + line.quantity);
            t_.stock.write(row);
        } catch (const TableError& e) {
            return fail(r, MovementProblem::DoesNotFit,
                        "STOCK NO ACTUALIZADO: " + what + ": " + table::operatorText(e));
        }
        // Set as soon as the counter is written; the log step below lowers it to LogRowMissing if
        // its row cannot be appended.
        r.outcome = MovementOutcome::ChangedAndLogged;
        r.changes.push_back({counter, before, before + line.quantity});
        // Logs one counter change. A failure does not undo the counter: the message gives the
        // values before and after, so the operator can still trace the change.
        auto log = [&](const CounterChange& c, std::int64_t quantity) {
            try {
                appendLog(t_.critico, now, line.codigo, line.operatorCode,
                          {kReturnType, quantity, c.before, c.after, "", line.point, number, false,
                           c.counter == 'F' ? 'F' : ' '});
                ++r.logRows;
                return true;
            } catch (const TableError& e) {
                r.outcome = MovementOutcome::LogRowMissing;
                note(r, MovementProblem::LogWriteFailed,
                     "MOVIMIENTO NO REGISTRADO EN CRITICO: " + what + ", " +
                         counterName(c.counter) + " de " + std::to_string(c.before) + " a " +
                         std::to_string(c.after) + ": " + table::operatorText(e));
                return false;
            }
        };
        // Without its log row the line stops here: no carry is tried and the shortage list is left
        // alone.
        if (!log(r.changes.back(), std::llabs(line.quantity))) {
            return r;
        }
        // One carry at most, and only with a real pack size: with 0 units
        // per pack it would make packs out of nothing.
        const std::int64_t u = line.unitsPerPack;
        // The test uses the count after the return. With 10 per pack, 13 units give one pack and
        // leave 3, while 25 give one pack and leave 15.
        if (line.looseUnits && u > 0 && before + line.quantity >= u) {
            const std::int64_t fraBefore = before + line.quantity;
            // `row` is still the record read under the lock, so this pack count is current.
            const std::int64_t actBefore = whole(row, "STOACT");
            // Both counters in one write: nobody ever sees the units gone and
            // the pack not there, and a pack that does not fit leaves both.
            try {
                row.setInt("STOFRA", fraBefore - u);
                row.setInt("STOACT", actBefore + 1);
                t_.stock.write(row);
            } catch (const TableError& e) {
                // The return itself is already written and logged, so the outcome stays
                // ChangedAndLogged; the message is what makes complete() false.
                note(r, MovementProblem::CarryNotMade,
                     "STOCK: " + what + ": no se formo el envase con las unidades sueltas: " +
                         table::operatorText(e));
                return r;
            }
            r.carried = true;
            r.changes.push_back({'F', fraBefore, fraBefore - u});
            r.changes.push_back({'A', actBefore, actBefore + 1});
            // Index 0 is the return, 1 the loose units and 2 the packs, so the order of the
            // push_backs matters. If the loose-unit row fails, the pack row is not tried, though
            // both changes stay in the list.
            if (!log(r.changes[1], u) || !log(r.changes[2], 1)) {
                return r;
            }
        }
    }
    // The shortage list is the last step, its lock taken on its own.
    const bool lowers = path == ReturnPath::Cancellation || line.looseUnits;
    // A cancellation lowers the list for packs and loose units, a credit note for loose units
    // only. Without a FALTAS table the result stays NotApplicable.
    if (lowers && t_.faltas) {
        lowerFaltas(r, line.codigo, line.quantity, wait);
    }
    return r;
}

// Runs after the stock change is final, so a problem here is noted but undoes nothing. A product
// that is not on the list is no problem and leaves no message.
void MovementRule::lowerFaltas(MovementResult& r, std::string_view codigo, std::int64_t by,
                               const LockWait& wait) {
    Table& faltas = *t_.faltas;
    const int f = faltas.fieldIndex("FALCOD");
    const std::string key = padded(codigo, 7);
    std::optional<std::uint32_t> recno;
    // Returning false stops the scan at the first live row with this code.
    faltas.scan([&](std::uint32_t n, const Record& rec) {
        if (!rec.isDeleted() && rec.raw(f) == key) {
            recno = n;
            return false;
        }
        return true;
    });
    if (!recno) {
        r.faltas = FaltasOutcome::NoRow;
        return;
    }
    const std::string what = "producto " + trimmed(codigo);
    if (!faltas.lockRecord(*recno, wait)) {
        r.faltas = FaltasOutcome::Locked;
        note(r, MovementProblem::FaltasNotLowered,
             "FALTAS NO ACTUALIZADO: " + what + " en uso por otro usuario");
        return;
    }
    try {
        // Goes to the row again under its lock, so the subtraction starts from the present amount
        // and not from the scanned one. A negative `by` raises it.
        faltas.goTo(*recno);
        Record row = faltas.record();
        row.setInt("FALCAN", whole(row, "FALCAN") - by);
        faltas.write(row);
        r.faltas = FaltasOutcome::Lowered;
    } catch (const TableError& e) {
        r.faltas = FaltasOutcome::Failed;
        note(r, MovementProblem::FaltasNotLowered,
             "FALTAS NO ACTUALIZADO: " + what + ": " + table::operatorText(e));
    }
    // Reached after a write and after a refused one alike, since the handler above does not
    // return.
    faltas.unlockRecord(*recno);
}

// Same order as a return, but always one pack on STOACT, with no carry and no shortage step. A
// unit received with STOACT at 4 is logged as 4 to 5, a removed one as 4 to 3; the logged quantity
// is 1 in both cases.
MovementResult MovementRule::moveTraceableUnit(const TraceableUnit& unit, const LockWait& wait) {
    MovementResult r;
    const std::string what = "producto " + trimmed(unit.codigo);
    auto recno = findByCode(t_.stock, unit.codigo);
    if (!recno) {
        return fail(r, MovementProblem::ProductNotFound,
                    "STOCK NO ACTUALIZADO: " + what + " no encontrado");
    }
    const bool in = unit.direction == TraceableUnit::Direction::In;
    // Used twice: with both counters 0 as the trial row, then copied and completed with the real
    // ones.
    const LogRow logRow{
        kTraceableType,        1,  0,  0, in ? unit.supplier : "", in ? unit.point : "",
        in ? unit.number : "", in, 'C'};
    try {
        makeLog(t_.critico, clock_.now(), unit.codigo, unit.operatorCode, logRow);
    } catch (const TableError& e) {
        return fail(r, MovementProblem::DoesNotFit,
                    "STOCK NO ACTUALIZADO: " + what + ": " + table::operatorText(e));
    }
    // Held until the method returns, so the counter and its log row are written under the same
    // locks.
    HeldLocks locks(t_.stock, t_.critico);
    MovementProblem refused = MovementProblem::None;
    if (!locks.take(*recno, wait, refused)) {
        return fail(r, refused,
                    "STOCK NO ACTUALIZADO: " + what +
                        (refused == MovementProblem::LogLocked
                             ? ": el registro de movimientos (CRITICO) esta en uso"
                             : " en uso por otro usuario"));
    }
    // Besides the check, this places the handle on the row that is read below.
    if (!stillThere(t_.stock, *recno, unit.codigo)) {
        return fail(r, MovementProblem::ProductNotFound,
                    "STOCK NO ACTUALIZADO: " + what + " no encontrado");
    }
    const os::DateTime now = clock_.now();
    Record row = t_.stock.record();
    const std::int64_t before = whole(row, "STOACT");
    const std::int64_t after = before + (unit.direction == TraceableUnit::Direction::In ? 1 : -1);
    try {
        row.setInt("STOACT", after);
        t_.stock.write(row);
    } catch (const TableError& e) {
        return fail(r, MovementProblem::DoesNotFit,
                    "STOCK NO ACTUALIZADO: " + what + ": " + table::operatorText(e));
    }
    r.outcome = MovementOutcome::ChangedAndLogged;
    r.changes.push_back({'A', before, after});
    try {
        // The counters are known only now, under the lock, so the template is copied and filled
        // in.
        LogRow done = logRow;
        done.before = before;
        done.after = after;
        appendLog(t_.critico, now, unit.codigo, unit.operatorCode, done);
        ++r.logRows;
    } catch (const TableError& e) {
        // The pack movement stays written; only its log row is missing.
        r.outcome = MovementOutcome::LogRowMissing;
        note(r, MovementProblem::LogWriteFailed,
             "MOVIMIENTO NO REGISTRADO EN CRITICO: " + what + ", STOACT de " +
                 std::to_string(before) + " a " + std::to_string(after) + ": " +
                 table::operatorText(e));
    }
    return r;
}

namespace {

// Edits every row `edit` wants changed, each under its own record lock and
// read again under it; the scan only picks the candidates.
template <typename Edit>
void eachRow(Table& stock, const LockWait& wait, shell::ErrorLog& reporter,
             std::string_view procedure, bool liveOnly, std::uint32_t& rows, std::uint32_t& skipped,
             std::string& message, Edit edit) {
    // Record numbers first: the edits move the handle.
    std::vector<std::uint32_t> recnos;
    stock.scan([&](std::uint32_t n, const Record& r) {
        // The edit is tried on a copy just to learn whether it wants the row; the changed copy is
        // dropped.
        Record probe = r;
        if (!(liveOnly && r.isDeleted()) && edit(probe))
            recnos.push_back(n);
        return true;
    });
    const bool shown = stock.showDeleted();
    // Deleted rows are shown during the walk, so the liveOnly test below decides about them. The
    // handle's own setting is put back at the end.
    stock.setShowDeleted(true);
    for (std::uint32_t n : recnos) {
        if (!stock.lockRecord(n, wait)) {
            ++skipped;
            // Moves there without the lock, only to name the product in the error log. The walk
            // then goes on with the next row.
            stock.goTo(n);
            reporter.log(procedure, static_cast<long>(ErrorCode::Locked),
                         "producto " + trimmed(stock.record().raw("CODIGO")) +
                             " en uso por otro usuario: no se actualizo");
            continue;
        }
        try {
            stock.goTo(n);
            if (!(liveOnly && stock.isDeleted())) {
                Record row = stock.record();
                // Asked again on the fresh row, which another user may have changed since the
                // scan. A row that no longer needs the edit counts as neither changed nor skipped.
                if (edit(row)) {
                    stock.write(row);
                    ++rows;
                }
            }
        } catch (const TableError& e) {
            // One row that fails does not stop the others; it is logged, counted and unlocked
            // below.
            ++skipped;
            reporter.record(shell::errorRecord(procedure, e));
        }
        stock.unlockRecord(n);
    }
    stock.setShowDeleted(shown);
    if (skipped > 0) {
        message = std::to_string(skipped) +
                  " productos no se actualizaron (en uso por otro usuario o con error)";
    }
}

}  // namespace

// The current counters are copied before they are cleared: STOACT 12 and STOFRA 3 become STOINI 12
// and STOI_E 3, with both counters 0. The edit accepts every live row, so a second run would
// overwrite those saved values with zeros.
ZeroingResult zeroStock(Table& stock, const LockWait& wait, shell::ErrorLog& reporter) {
    ZeroingResult z;
    eachRow(stock, wait, reporter, "cerostock", true, z.rows, z.skipped, z.message,
            [](Record& row) {
                row.setDecimal("STOINI", row.getDecimal("STOACT"));
                row.setDecimal("STOI_E", row.getDecimal("STOFRA"));
                row.setInt("STOACT", 0);
                row.setInt("STOFRA", 0);
                return true;
            });
    return z;
}

// Does not pass over deleted rows that the scan yields. A row with 0 becomes 1 and one with 10 is
// left alone, so running it again changes only rows that were skipped or have become 0 since.
RepairResult repairUnitsPerPack(Table& stock, const LockWait& wait, shell::ErrorLog& reporter) {
    RepairResult z;
    eachRow(stock, wait, reporter, "unidades", false, z.rows, z.skipped, z.message,
            [](Record& row) {
                if (!row.getDecimal("UNIDADES").isZero())
                    return false;
                row.setInt("UNIDADES", 1);
                return true;
            });
    return z;
}

}  // namespace korvex::stock
