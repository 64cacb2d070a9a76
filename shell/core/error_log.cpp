/*
 * Turns a caught exception into a log record and writes such records to the log table. errorRecord
 * sorts the exception by its type into a number and, where the type carries one, a line. syserror
 * then stamps and appends the record under a lock on the whole table.
 */
#include "shell/core/error_log.h"

#include <system_error>

#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"

namespace korvex::shell {

ErrorRecord errorRecord(std::string_view where, const std::exception& error) {
    ErrorRecord r;
    r.proced = std::string(where);
    r.message = error.what();
    // The first matching type decides the number, so a new type derived from one of these must be
    // tested before its base.
    if (const auto* a = dynamic_cast<const ActionError*>(&error)) {
        r.number = a->number();
        r.line = a->line();
    } else if (const auto* t = dynamic_cast<const table::TableError*>(&error)) {
        r.number = static_cast<long>(t->code());
        r.line = t->line();
    } else if (const auto* p = dynamic_cast<const os::PathError*>(&error)) {
        r.number = kPathErrorNumber;
        r.line = p->line();
    } else if (const auto* s = dynamic_cast<const std::system_error*>(&error)) {
        // Carries no line, so line stays 0; a code of 2 is logged as 1002.
        r.number = kSystemErrorBase + s->code().value();
    } else {
        r.number = kOtherErrorNumber;
    }
    return r;
}

namespace {

// The text in the table's code page, cut to the field's width: the log
// must take every error, so an overlong text is the one value shortened.
void putText(table::Record& rec, const table::Table& t, std::string_view field,
             std::string_view utf8) {
    int i = t.fieldIndex(field);
    auto width = static_cast<std::size_t>(t.fields()[static_cast<std::size_t>(i)].def.length);
    std::string bytes = os::utf8ToCp1252(utf8);
    // Cut after conversion, when each character is one byte, so none is split.
    if (bytes.size() > width)
        bytes.resize(width);
    rec.setString(i, bytes);
}

}  // namespace

LogResult syserror(const std::filesystem::path& file, const ErrorRecord& record,
                   const table::LockWait& wait) {
    table::Table t = table::Table::open(file);
    if (!t.lockFile(wait))
        return LogResult::GaveUp;
    // The clock is read once the lock is held, so the stamp leaves out the time spent waiting, and
    // date and hour come from the same reading.
    os::DateTime now = os::clock().now();
    table::Record rec = t.blankRecord();
    rec.setDate("ERR_FEC", now.yyyymmdd());
    putText(rec, t, "ERR_HOR", now.hhmmss());
    putText(rec, t, "ERR_NRO", std::to_string(record.number));
    putText(rec, t, "ERR_MES", record.message);
    putText(rec, t, "ERR_LIN", std::to_string(record.line));
    putText(rec, t, "ERR_PRO", record.proced);
    t.append(rec);
    t.unlockFile();
    return LogResult::Written;
}

}  // namespace korvex::shell
