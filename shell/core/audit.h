#pragma once
// `audito`: one row appended to the audit trail AUDI.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/table/lock_wait.h"

namespace korvex::shell {

enum class AuditResult { Written, GaveUp };

// Appends `audcod` = cod, `audpro` = pro, `audies` = es (UTF-8, stored in the
// table's code page), stamped with the clock's date and HH:MM:SS, to the
// table at `file` (opened shared for the append and closed after it).
// `number` goes to `audnro` (a voucher number; blank without one).
// `wait` decides what a refused lock does; GaveUp: nothing was written.
// TableError when the table cannot be opened, or ValueDoesNotFit when a
// text is wider than its field (nothing written).
AuditResult audito(const std::filesystem::path& file, std::string_view cod, std::string_view pro,
                   std::string_view es, const table::LockWait& wait,
                   std::optional<std::int64_t> number = std::nullopt);

}  // namespace korvex::shell
