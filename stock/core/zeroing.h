#pragma once
// The stock zeroing (cerostock): the backup copy of STOCK and rule R5, both
// under one file lock of STOCK.
//
// Rules this file keeps:
//  1. STOCK's file lock is taken before the copy and held to the last row, so
//     that no sale lands between the copy and the zeroing (it would be in
//     neither) and none lands between a row's copy to stoini and its zeroing.
//  2. The copy is flushed and read back byte-equal to STOCK's data file
//     before the first row changes; a copy that cannot be made or does not
//     read back equal stops the run with STOCK untouched.
//  3. A file of the backup's name already there is never overwritten: the
//     run stops as in 2.
//  4. Every live row is zeroed by one write (stoini, stoi_e and both
//     counters together); deleted rows and CRITICO are not touched.
// No message waits while the lock is held: the caller tells the operator
// after this returns.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"
#include "stock/core/movement.h"

namespace korvex::stock {

// "stock_" + ddmmyyyy + "_" + hh-mm-ss + the table file's extension, as the
// zeroing names its backup: stock_05032024_07-08-09.DBF.
std::string backupFileName(const os::DateTime& at, std::string_view extension);

struct ZeroingRun {
    enum class Outcome {
        Zeroed,        // the backup written and checked, the live rows zeroed
        NotLocked,     // STOCK's file lock was not had (the operator gave up)
        BackupFailed,  // no backup that reads back equal: STOCK untouched
    };
    Outcome outcome = Outcome::NotLocked;
    std::filesystem::path backup;  // the copy written (Zeroed)
    std::uint32_t rows = 0;        // rows zeroed
    std::uint32_t skipped = 0;     // live rows not zeroed (a write refused)
    // For the operator: why the run stopped, or how many rows were not
    // zeroed; empty when everything was done. Also sent to the reporter.
    std::string message;
};

// Zeroes `stock` (opened shared by the caller) after copying it into
// `backupFolder` under backupFileName(clock.now(), its extension). `wait`
// governs the file lock (the standard prompt in korvex).
ZeroingRun zeroWithBackup(table::Table& stock, const std::filesystem::path& backupFolder,
                          const table::LockWait& wait, shell::ErrorLog& reporter,
                          os::Clock& clock = os::clock());

// True when the two files hold the same bytes; false also when either cannot
// be read.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace korvex::stock
