#pragma once
// The voucher tables and the work tables of the pre-sale road: their fields,
// in record order, and their index files, in the order the system opens them.
//
// Keys follow one convention: a date as DTOS() (yyyymmdd), a voucher number as
// STR(x,8) (right-aligned, leading blanks), a line number as STR(x,2).
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::invoicing::tables {

const korvex::table::TableDef& diario();    // voucher headers, DIA1
const korvex::table::TableDef& movim();     // voucher lines, MOV1..MOV4
const korvex::table::TableDef& ctacli();    // current-account movements, CTACLI1, CTACLI2
const korvex::table::TableDef& vtamut();    // insurer shares, VMT1..VMT3
const korvex::table::TableDef& ventar();    // card payments, VTC1
const korvex::table::TableDef& tmpdia();    // list of pending tickets, no index
const korvex::table::TableDef& preventa();  // list-source switch, one row
const korvex::table::TableDef& mimovim();   // lines of the pre-sale on show (work table)
const korvex::table::TableDef& diadatos();  // buyer typed at the counter, DIADAT1
// Fiscal documents of unknown state, one row per pre-sale whose close was
// sent and not answered as printed, CPD1 (unknown_documents.h).
const korvex::table::TableDef& cpbtdesc();

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::invoicing::tables
