#pragma once
// One row change of the cancel and the credit note: under the row's own
// lock, the row read again once locked and changed only while it still is
// the row that was found, every field of the change in one write. What could
// not be changed is kept with its reason for the operator and the log.
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "invoicing/core/rekey.h"
#include "platform/table/lock_wait.h"
#include "platform/table/record.h"
#include "platform/table/table.h"

namespace korvex::invoicing::detail {

struct RowLedger {
    std::vector<ChangedRow> changed;
    std::vector<LeftRow> left;

    // "DIARIO registro 3 (bloqueado); MOVIM renglon 2 (...)"
    std::string leftText() const;
};

// Changes record `recno` of `t` by `edit` when `holds` says the record read
// under the lock is still the one meant. False when it was not changed (the
// reason is in the ledger).
bool changeRow(table::Table& t, const char* name, std::uint32_t recno, int line,
               const table::LockWait& wait, const std::function<bool(const table::Record&)>& holds,
               const std::function<void(table::Record&)>& edit, RowLedger& ledger);

// The identity in a record under its three field names.
bool recordIs(const table::Record& r, const char* type, const char* point, const char* number,
              const VoucherId& id);

// Appends `rec` under the table's append lock taken with `wait`; false (and
// the reason in the ledger) when it was not written.
bool appendRow(table::Table& t, const char* name, const table::Record& rec,
               const table::LockWait& wait, RowLedger& ledger);

// Sends one row to the error log; a log that cannot be written is added to
// `message` instead of being lost.
void logTo(shell::ErrorLog& reporter, const std::string& where, long number,
           const std::string& text, std::string& message,
           std::source_location at = std::source_location::current());

}  // namespace korvex::invoicing::detail
