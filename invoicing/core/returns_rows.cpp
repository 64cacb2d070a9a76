/*
 * Changes or adds table records one at a time and books the outcome of each attempt in the
 * caller's RowLedger. A TableError becomes an entry in `left` instead of reaching the caller, so
 * work on several rows can go on after one fails. The two lists, with leftText, then supply the
 * wording for the operator and for logTo.
 */
#include "invoicing/core/returns_rows.h"

#include "platform/table/errors.h"
#include "platform/table/operator_text.h"

namespace korvex::invoicing::detail {

using table::ErrorCode;
using table::TableError;

std::string RowLedger::leftText() const {
    std::string s;
    for (const LeftRow& l : left) {
        if (!s.empty())
            s += "; ";
        s += l.table;
        if (l.line > 0)
            s += " renglon " + std::to_string(l.line);
        else if (l.recno > 0)
            s += " registro " + std::to_string(l.recno);
        s += " (" + l.reason + ")";
    }
    return s;
}

bool recordIs(const table::Record& r, const char* type, const char* point, const char* number,
              const VoucherId& id) {
    return r.getString(type) == id.type && r.getString(point) == id.point &&
           r.getDecimal(number).toInt64() == id.number;
}

bool changeRow(table::Table& t, const char* name, std::uint32_t recno, int line,
               const table::LockWait& wait, const std::function<bool(const table::Record&)>& holds,
               const std::function<void(table::Record&)>& edit, RowLedger& ledger) {
    bool locked = false;
    bool done = false;
    try {
        t.goTo(recno);
        // A refused lock is a plain false, so this path leaves before `locked` is set and nothing
        // is released.
        if (!t.lockRecord(recno, wait)) {
            ledger.left.push_back({name, recno, line, "bloqueado", ErrorCode::Locked});
            return false;
        }
        locked = true;
        // Positioned again under the lock, so that `holds` judges the row as it stands now and not
        // as read before the wait.
        t.goTo(recno);
        table::Record rec = t.record();
        if (rec.isDeleted()) {
            ledger.left.push_back(
                {name, recno, line, "borrado por otro programa", ErrorCode::NotFound});
        } else if (!holds(rec)) {
            ledger.left.push_back(
                {name, recno, line, "cambiado por otro programa", ErrorCode::NotFound});
        } else {
            edit(rec);
            t.write(rec);
            ledger.changed.push_back({name, recno, line});
            done = true;
        }
    } catch (const TableError& e) {
        ledger.left.push_back({name, recno, line, table::operatorText(e), e.code()});
    }
    // Reached after a TableError too, so a failed write does not keep the row locked.
    if (locked)
        t.unlockRecord(recno);
    return done;
}

bool appendRow(table::Table& t, const char* name, const table::Record& rec,
               const table::LockWait& wait, RowLedger& ledger) {
    // The wait belongs to the handle, which other code may share, so the former one is put back on
    // success and on a TableError alike.
    const table::LockWait before = t.lockWait();
    t.setLockWait(wait);
    bool done = false;
    try {
        // The append takes the header lock by the handle's LockWait and reads
        // the record count again, so others' appends are never overwritten.
        const std::uint32_t n = t.append(rec);
        ledger.changed.push_back({name, n, 0});
        done = true;
    } catch (const TableError& e) {
        ledger.left.push_back({name, 0, 0,
                               e.code() == ErrorCode::Locked ? "bloqueado" : table::operatorText(e),
                               e.code()});
    }
    t.setLockWait(before);
    return done;
}

void logTo(shell::ErrorLog& reporter, const std::string& where, long number,
           const std::string& text, std::string& message, std::source_location at) {
    try {
        reporter.log(where, number, text, at);
    } catch (const std::exception& e) {
        message += std::string("\nNO SE PUDO REGISTRAR EN SYS_ERR: ") + table::operatorText(e);
    }
}

}  // namespace korvex::invoicing::detail
