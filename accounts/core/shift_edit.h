#pragma once
// The shift editor's write of the one TURNOS row: the five fields it edits,
// without the ordering rules of the cash change.
#include "accounts/core/shift.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::accounts {

enum class ShiftWrite { Written, Refused, NoRow };

// Writes `turnro`, `turfec`, `turope`, `tursino` and `turmov` of the first
// row of `turnos` from `values` (stored bytes; `turfec` yyyymmdd or "" for
// the empty date) in one write under that row's record lock, taken with
// `wait` and released after; `turcod` and `turren` keep what the row holds
// when the lock is had. Refused: the lock was not granted and nothing was
// written. NoRow: the table has no row. TableError ValueDoesNotFit leaves
// the row as it was.
ShiftWrite writeShiftRow(table::Table& turnos, const Shift& values, const table::LockWait& wait);

// The ordering rule of the cash change: the open cash only moves forward.
// NumberNotGreater: same date, and the new number is not above the current
// one as two stored bytes ("10" is not above "9 ", "1 " is above " 1").
// DateNotLater: another date that is not later, or an empty new date (every
// voucher of that cash would carry no cash date), even after an empty
// current date. Numbers are compared padded with blanks to two characters;
// dates are yyyymmdd or "".
enum class CashOrder { Accepted, NumberNotGreater, DateNotLater };
CashOrder cashOrder(const std::string& currentNro, const std::string& currentFec,
                    const std::string& newNro, const std::string& newFec);

enum class CashChange { Written, NumberNotGreater, DateNotLater, Refused, NoRow };

// The cash change's write: under the first row's record lock (taken with
// `wait`), reads the row as it is now, applies `cashOrder` to it and, when
// accepted, writes `turnro`, `turfec` and `turope` only; `tursino`, `turmov`,
// `turcod` and `turren` keep what the row holds. So of two workstations
// changing the cash from one reading, the second is refused here. `now`
// receives the row as read under the lock (or as read without it when the
// lock was not had), for showing the current cash again. NumberNotGreater /
// DateNotLater: refused by the rule, nothing written. Refused: the lock was
// not granted, nothing written. NoRow: the table has no row.
CashChange changeCash(table::Table& turnos, const std::string& nro, const std::string& fec,
                      const std::string& ope, const table::LockWait& wait, Shift* now = nullptr);

}  // namespace korvex::accounts
