#pragma once
// The write-back: once the printer closed a document and its number was
// read, the pre-sale's rows move from "0X" at the pre-sale point to "04" at
// the fiscal point and number. Each row is the one the loading found, taken
// under its record lock, read again and changed only while it still carries
// the pre-sale's identity (type, point, number, and line), so a row another
// program re-keyed or replaced meanwhile is never touched.
#include <string>
#include <vector>

#include "engine/core/presale.h"
#include "engine/core/settings.h"
#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine {

struct WriteBackReport {
    // The voucher already holding the target identity ("04 B003 42"): then
    // nothing was re-keyed, since two documents would merge under one key.
    std::string heldBy;
    bool headerFound = true;  // false: "NO SE ENCONTRO COMPROBANTE (...<Gradiario>)"
    // The header took the fiscal identity; else, with the header found, the
    // pre-sale still looks pending while the printer holds its document.
    bool headerRekeyed = false;
    // One entry per row left as it was: the step and what was left
    // ("<Gramovim> linea 3: bloqueado").
    std::vector<std::string> left;
    bool complete() const { return heldBy.empty() && headerFound && left.empty(); }
};

// First looks the target identity (type "04", the point and number printed)
// up in DIARIO: when another voucher holds it nothing is re-keyed. Then runs
// the five steps in order (gradiario, gramovim, gractacli, gravtamut,
// graventar). `wait` is the bounded retry of a refused record lock.
// Nothing happens unless `result.grabosn`. A step whose table cannot be
// opened or written is left, with the error, and the others still run.
WriteBackReport writeBack(const os::PathMapper& mapper, const EngineSettings& settings,
                          const LoadedPresale& p, const PrintResult& result,
                          const table::LockWait& wait);

}  // namespace korvex::engine
