#pragma once
// The IMED analysis of lisimed: the approved PAMI prescriptions of a period
// read from every source table that GUIA lists (tables the outside IMED
// software writes, one per working folder), each exploded into up to three
// item rows of IMEDHIST, never twice (tag IMED1: date and prescription
// number). No Qt.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accounts/core/period.h"
#include "platform/os/paths.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// A source that could not be read: its path as GUIA gives it, and why (the
// operator's words, and the detail for the log).
struct ImedSourceProblem {
    std::string path;    // stored bytes
    std::string reason;  // Spanish, UTF-8
    std::string detail;
};

struct ImedRun {
    long sources = 0;        // GUIA rows read
    long prescriptions = 0;  // exploded now (earlier ones not counted)
    long rows = 0;           // item rows appended
    long duplicates = 0;     // already in IMEDHIST
    long unfit = 0;          // skipped: a value that does not fit IMEDHIST
    std::vector<ImedSourceProblem> problems;
};

// Called with each source's path (stored bytes, leading blanks removed)
// before it is read.
using ImedSourceHook = std::function<void(const std::string& path)>;

// For each visible GUIA row in file order: the path (leading blanks left
// out) mapped as a Windows-style path, ".dbf" added when it has no
// extension, opened shared as a table and only read; one that does not open
// or lacks a field read here is a problem, and the run goes on with the
// next. Its rows with `fecha` in `dates`, `b39` beginning "00" and `t76`
// beginning "PAMI" once blanks are trimmed are exploded: a prescription
// (date and the number at 1-13 of `t24`) that IMEDHIST holds is skipped;
// else each item field `t87_1`..`t87_3` whose first character is not a
// blank gives a row (barcode 1-13, code 14-20, description 47-96, `apenom`
// from `t71`, `afiliado` the number at 3-21 of `b02`), all of one
// prescription or none when a value does not fit. `imedhist` is open with
// IMED1. TableError as IMEDHIST's writes.
ImedRun explodeImed(table::Table& guia, table::Table& imedhist, const os::PathMapper& mapper,
                    const Period& dates, const ImedSourceHook& beforeSource = {});

// The rows of IMEDHIST whose `fecha` lies in `dates`, by `fecha` and then
// `afiliado`.
table::Result imedListing(table::Table& imedhist, const Period& dates);

}  // namespace korvex::accounts
