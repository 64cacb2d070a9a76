#pragma once
// The provincial withholding return (frm_prorenta): the vouchers of a range
// that carry gross-income tax withheld, one RENTA1 row each, and the file
// "DDJJRENT.TXT" with one fixed-width line per row.
//
// A run (generar) keeps these rules:
//   1. Nothing is written while a voucher cannot be written as the province
//      reads it (a negative number or withholding, one too wide): the earlier
//      RENTA1 and file stay, and the run names the vouchers.
//   2. RENTA1, then TRENTAS, are held exclusively for the whole run, so that a
//      second station's run never mixes its rows into this file.
//   3. The file is written whole to a scratch file beside it and renamed over
//      the old one: a failed run leaves the earlier file as it was.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::purchasing {

// The setting that holds the pharmacy's own tax number, 11 digits.
inline constexpr const char* kSiteCuitVariable = "KORVEX_SITE_CUIT";

struct SiteCuit {
    enum class State { Unset, Valid, Invalid };
    State state = State::Unset;
    std::string value;  // Valid: the 11 digits; Invalid: what was set
};
// Reads the setting now; an empty value is unset.
SiteCuit siteCuit();

// gtrenta: every CTAPRO field then every PROVE field, one row per live
// voucher dated from `fed` to `feh` (yyyymmdd, both included) whose ctareting
// is not 0 and whose supplier is in PROVE, in CTAPRO's stored order.
table::Result gtrenta(table::Table& ctapro, table::Table& prove, std::string_view fed,
                      std::string_view feh);

// A voucher the return cannot carry, and why (Spanish, for the operator).
struct ReturnProblem {
    std::string tipo, point;  // as stored
    std::int64_t number = 0;
    std::string reason;
};
// The TRENTAS rows rule 1 refuses.
std::vector<ReturnProblem> returnProblems(const table::Result& trentas);

// The fifteen RENTA1 values of one TRENTAS row (a record of `renta1`).
// `cuitFarm` is the setting's digits or empty; `periodo` the box as typed.
table::Record renta1Row(const table::Table& renta1, const table::Record& trentas,
                        std::string_view cuitFarm, std::string_view periodo);
// One line of the file: 50 characters and CR LF.
std::string returnLine(const table::Record& renta1);

struct ReturnFiles {
    std::filesystem::path ctapro, prove;  // the shared tables
    std::filesystem::path trentas;        // work table, replaced by each run
    std::filesystem::path renta1;         // return rows
    std::filesystem::path output;         // \oldsys\DDJJRENT.TXT
};

struct ReturnInputs {
    std::string fed, feh;  // yyyymmdd
    std::string periodo;   // the box "Periodo", stored bytes
    SiteCuit cuit;
};

struct ReturnRun {
    enum class Outcome {
        Written,      // the file holds `lines` lines
        BadCuit,      // the setting is not 11 digits: nothing written
        BadVouchers,  // rule 1: nothing written, `problems` says which
        Busy,         // RENTA1 or TRENTAS is in use at another station: nothing written
        FileFailed,   // the file could not be written: `error`; the earlier file stays
    };
    Outcome outcome = Outcome::Written;
    std::size_t lines = 0;
    std::vector<ReturnProblem> problems;
    std::string error;  // FileFailed, Busy: the technical reason
};

// crenta1: RENTA1 created empty (replacing what is there). Throws
// TableError(HeldExclusively) while another station's run holds it.
void crenta1(const std::filesystem::path& renta1);

// "Generar" (rules 1-3). Table errors other than a busy table reach the caller.
ReturnRun generar(const ReturnFiles& files, const ReturnInputs& in);

}  // namespace korvex::purchasing
