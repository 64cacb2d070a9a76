#pragma once
// The trigger file FISCA001.FIS: its first line names one pending pre-sale.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::engine {

// The pre-sale number of a trigger's content: the first line (up to the
// first CR or LF, at most 254 characters), leading blanks skipped, the
// leading digits read as a decimal number; no digits read as 0. nullopt when
// the digits make a number no voucher number (8 digits) can hold.
std::optional<std::int64_t> parseTriggerNumber(std::string_view content);

inline constexpr std::int64_t kMaxVoucherNumber = 99999999;

struct TriggerRead {
    enum class Kind {
        Absent,        // no trigger: nothing to do
        BeingWritten,  // zero length: the writer has not finished; next tick
        Unreadable,    // exists but cannot be read now; next tick
        NotRegular,    // not a plain file (a pipe, a folder, a device): never read
        Named,         // names `number` (nullopt: a number too wide for a voucher)
    };
    Kind kind = Kind::Absent;
    std::optional<std::int64_t> number;
    std::string error;  // Unreadable
};

// Opens the file only when it is a regular one, and without blocking: a
// pipe named like the trigger would otherwise hold the engine until a
// writer comes.
TriggerRead readTrigger(const std::filesystem::path& file);

enum class EraseOutcome {
    Erased,
    Replaced,  // the file now names another pre-sale (or is being rewritten): kept
    Gone,      // no file any more
    Failed,    // the file could not be removed; `error` says why
};

// Reads the trigger again and removes it only when it still names `number`:
// the counter program may have dropped the next pre-sale's trigger since.
EraseOutcome eraseTriggerIfNames(const std::filesystem::path& file,
                                 std::optional<std::int64_t> number, std::string* error = nullptr);

// Removes the trigger only while it is still an empty regular file.
EraseOutcome eraseTriggerIfEmpty(const std::filesystem::path& file, std::string* error = nullptr);

// How long a trigger may stay empty before it counts as naming nothing.
inline constexpr std::uint32_t kEmptyTriggerWaitMs = 10000;

}  // namespace korvex::engine
