#pragma once
// What the engine mended or refused on its own, without failing the call that
// met it: an index file rebuilt because it was damaged, built for another key
// or format, or left behind by an interrupted change; names in a table's index
// list that are not index names. Nobody would learn of them otherwise, so the
// programs install a sink that writes each to their error log (SYS_ERR).
#include <functional>
#include <string>

#include "platform/table/errors.h"

namespace korvex::table {

struct TableNotice {
    ErrorCode code;       // IndexDamaged: an index rebuilt; InvalidArgument: names refused
    std::string table;    // the table's file name ("DIARIO.DBF")
    std::string message;  // UTF-8, for the log
};

using NoticeSink = std::function<void(const TableNotice&)>;

// Installs the sink of the whole process (empty: notices go nowhere) and
// returns the one before. The sink runs on the thread that met the fault,
// possibly while it holds that table's locks: it may write to another table,
// and never waits without bound for this one. A notice raised while the sink
// runs (the log's own table) is dropped.
NoticeSink setNoticeSink(NoticeSink sink);

// Hands a notice to the sink; a sink that throws is ignored.
void notify(const TableNotice& notice) noexcept;

}  // namespace korvex::table
