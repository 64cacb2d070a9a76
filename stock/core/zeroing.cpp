/*
 * Carries out the zeroing as a chain of steps: lock, unused backup name, copy, comparison, and
 * only then zeroStock. A step that fails returns early, and the outcome in ZeroingRun tells the
 * caller where the run ended. Failures after the lock go through stopped(), which sets the
 * outcome, keeps the operator's message and logs it with more detail. The lock belongs to a local
 * guard object, so a return or an exception lets go of it alike.
 */
#include "stock/core/zeroing.h"

#include <cstdio>
#include <fstream>
#include <source_location>
#include <system_error>

namespace korvex::stock {

using table::ErrorCode;
using table::Table;
using table::TableError;

namespace {

constexpr std::string_view kProcedure = "cerostock";

// 7 gives "07" and 12 stays "12"; %02d sets a minimum width, so a longer number is not cut.
std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Lets go of STOCK's file lock however the run ends (rule 1 holds it to here).
class FileLockHeld {
  public:
    explicit FileLockHeld(Table& t) : t_(t) {}
    // An exception leaving a destructor would end the program, so a failed unlock stops here.
    ~FileLockHeld() {
        try {
            t_.unlockFile();
        } catch (...) {
            // Closing the handle lets go of the lock all the same.
        }
    }
    FileLockHeld(const FileLockHeld&) = delete;
    FileLockHeld& operator=(const FileLockHeld&) = delete;

  private:
    Table& t_;
};

// `at` is a default argument, evaluated where stopped() is called, so the log points at the step
// that failed and not at this helper. `detail` goes to the log only, not into run.message.
ZeroingRun stopped(ZeroingRun run, shell::ErrorLog& reporter, int number, std::string message,
                   const std::string& detail,
                   std::source_location at = std::source_location::current()) {
    run.outcome = ZeroingRun::Outcome::BackupFailed;
    run.message = std::move(message);
    reporter.log(kProcedure, number, run.message + (detail.empty() ? "" : ": " + detail), at);
    return run;
}

}  // namespace

// The day comes first, so names sorted as text are not in date order. Two runs within one second
// get the same name, which zeroWithBackup refuses.
std::string backupFileName(const os::DateTime& at, std::string_view extension) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", at.year);
    return "stock_" + twoDigits(at.day) + twoDigits(at.month) + year + "_" + twoDigits(at.hour) +
           "-" + twoDigits(at.minute) + "-" + twoDigits(at.second) + std::string(extension);
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    constexpr std::size_t kBlock = 1 << 16;
    std::string ba(kBlock, '\0'), bb(kBlock, '\0');
    for (;;) {
        fa.read(ba.data(), kBlock);
        fb.read(bb.data(), kBlock);
        // gcount tells how much of the block was filled. Two files of 70000 bytes compare 65536
        // bytes, then 4464, and the short block ends the loop; at exactly 65536 bytes a second
        // read of 0 ends it.
        const auto na = static_cast<std::size_t>(fa.gcount());
        const auto nb = static_cast<std::size_t>(fb.gcount());
        if (na != nb || ba.compare(0, na, bb, 0, nb) != 0)
            return false;
        // A short block is the end of both files (or a read error).
        if (na < kBlock)
            return !fa.bad() && !fb.bad();
    }
}

ZeroingRun zeroWithBackup(Table& stock, const std::filesystem::path& backupFolder,
                          const table::LockWait& wait, shell::ErrorLog& reporter,
                          os::Clock& clock) {
    ZeroingRun run;
    if (!stock.lockFile(wait))
        return run;  // NotLocked: nothing changed
    // Built only once the lock is held, so the return above does not unlock what was never locked.
    FileLockHeld held(stock);

    // The clock is read after the wait for the lock, so the name carries the time of the copy.
    const std::string name = backupFileName(clock.now(), stock.path().extension().string());
    run.backup = backupFolder / name;
    std::error_code ec;
    std::filesystem::create_directories(backupFolder, ec);
    if (std::filesystem::exists(run.backup, ec)) {
        // Rule 3: an earlier backup of the same second stays as it is.
        run.backup.clear();
        return stopped(std::move(run), reporter, static_cast<int>(ErrorCode::IoError),
                       "YA EXISTE UN ARCHIVO " + name + ": NO SE HIZO LA COPIA NI LA PUESTA A CERO",
                       (backupFolder / name).string());
    }
    try {
        table::copyTable(stock, run.backup, table::CopyTarget::MustNotExist);
    } catch (const TableError& e) {
        run.backup.clear();
        return stopped(std::move(run), reporter, static_cast<int>(e.code()),
                       "NO SE PUDO HACER LA COPIA " + name + ": NO SE HIZO LA PUESTA A CERO",
                       e.what());
    }
    // Rule 2: what reached the disk is what STOCK holds.
    bool equal = sameBytes(stock.path(), run.backup);
    // Memo fields live in a second file, compared only when STOCK has one and the data files
    // already agree.
    if (equal && !stock.memoPath().empty())
        equal = sameBytes(stock.memoPath(), Table::memoPathFor(run.backup));
    if (!equal) {
        // A copy that is not STOCK must not pass for its backup.
        std::filesystem::remove(run.backup, ec);
        std::filesystem::remove(Table::memoPathFor(run.backup), ec);
        run.backup.clear();
        return stopped(std::move(run), reporter, static_cast<int>(ErrorCode::IoError),
                       "LA COPIA " + name + " NO COINCIDE CON STOCK: NO SE HIZO LA PUESTA A CERO",
                       (backupFolder / name).string());
    }

    // From here rows change, and the outcome is Zeroed even if some were refused: with 117 written
    // and 3 refused, rows is 117, skipped is 3 and message is not empty.
    const ZeroingResult z = zeroStock(stock, wait, reporter);
    run.outcome = ZeroingRun::Outcome::Zeroed;
    run.rows = z.rows;
    run.skipped = z.skipped;
    if (z.skipped > 0) {
        run.message = "PUESTA A CERO INCOMPLETA: " + std::to_string(z.rows) +
                      " productos puestos en cero, " + std::to_string(z.skipped) +
                      " no se pudieron actualizar";
        reporter.log(kProcedure, static_cast<long>(ErrorCode::IoError), run.message);
    }
    return run;
}

}  // namespace korvex::stock
