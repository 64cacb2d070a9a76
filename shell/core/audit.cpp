/*
 * Builds one audit row in memory and appends it to a table opened just for that call. The texts
 * are converted and set first, so a refused value ends the call before the append.
 */
#include "shell/core/audit.h"

#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/table/table.h"

namespace korvex::shell {

AuditResult audito(const std::filesystem::path& file, std::string_view cod, std::string_view pro,
                   std::string_view es, const table::LockWait& wait,
                   std::optional<std::int64_t> number) {
    table::Table t = table::Table::open(file);
    table::Record r = t.blankRecord();
    // Record::setString refuses a text wider than its field, before anything
    // reaches the file.
    r.setString("AUDCOD", os::utf8ToCp1252(cod));
    r.setString("AUDPRO", os::utf8ToCp1252(pro));
    r.setString("AUDIES", os::utf8ToCp1252(es));
    const os::DateTime now = os::clock().now();
    r.setString("AUDHOR", now.hhmmss());
    r.setDate("AUDFEC", now.yyyymmdd());
    if (number)
        r.setInt("AUDNRO", *number);
    // Set before the append, whose lock it governs.
    t.setLockWait(wait);
    try {
        t.append(r);
    } catch (const table::TableError& e) {
        // Only a refused lock is an expected outcome; other table errors are rethrown.
        if (e.code() == table::ErrorCode::Locked)
            return AuditResult::GaveUp;
        throw;
    }
    return AuditResult::Written;
}

}  // namespace korvex::shell
