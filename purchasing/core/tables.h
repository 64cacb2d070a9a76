#pragma once
// The tables purchasing owns: their fields, in record order, and their index
// files, in the order the system opens them.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::purchasing::tables {

const korvex::table::TableDef& faltas();  // shortage list, FAL1 (not unique)

// Supplier master, PRO1 (code) and PRO2 (name), opened in that order. Codes
// are unique among live rows only because the supplier screen refuses a
// second one; the table itself does not hold that.
const korvex::table::TableDef& prove();
// Supplier voucher types with their multiplier; no index, rows come with the
// data.
const korvex::table::TableDef& comProv();
// Supplier account movements, CTAPRO1..CTAPRO4, all kept current on append.
const korvex::table::TableDef& ctapro();
// Rows of the provincial withholding return, rebuilt by each run.
const korvex::table::TableDef& renta1();

// ---- traceability

// One row per traceable unit ever received; the index file PRMALOTE on
// product code and serial serves the duplicate test and the take-out.
const korvex::table::TableDef& prmalote();
// Staging table of the answer-file receipt (c:\korvex\data\trrecibo).
const korvex::table::TableDef& trrecibo();
// Answer files confirmed and waiting to be moved (c:\korvex\data\tmpcof).
const korvex::table::TableDef& tmpcof();
// The last serial search (c:\korvex\data\tmpmalot), PRMALOTE's types.
const korvex::table::TableDef& tmpmalot();
// Folder rows by id; row 6 names the answer folder. Rows come with the
// installation.
const korvex::table::TableDef& tramapa();
// The input kinds of the manual receipt (c:\korvex\data\tipoingr).
const korvex::table::TableDef& tipoingr();

// ---- orders

// Wholesalers; index DROGUERI on COD_DROG. Rows come from outside the system.
const korvex::table::TableDef& drogueri();
// The order register, one row per generated order; no index.
const korvex::table::TableDef& pedinro();
// The layout of one order table (COD_DROG + five digits + ".DBF"); the name
// in the definition is a placeholder, the file takes the order's name.
const korvex::table::TableDef& orderTable();

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::purchasing::tables
