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

}  // namespace korvex::accounts
