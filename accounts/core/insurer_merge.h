#pragma once
// The merge of an insurer update package into the insurer master: the first
// TMUTUAL row into MUTUAL by `codmut`, every TPLANES row into TABLAM by
// `tabcod` + `tabren`. The owner's rule, shared by every caller (the update
// form `frm_agrmut`, the program `agr_mut`).
//
// Rules:
//   1. The package is checked whole before anything is written: both tables
//      present and sound, TMUTUAL with a first row and a `codmut`, every field
//      copied present in the package (read by name, in any order). A package
//      that fails writes nothing.
//   2. A master row whose key is there is overwritten in the copied fields
//      only; any other row is added. Nothing is deleted.
//   3. Each row is written under its own record lock (taken with the caller's
//      LockWait, read again under it) and released before the next, so that a
//      merge that stops leaves every row before it complete.
//   4. A row is all or nothing: one whose values do not fit the master, a
//      plan with a blank `tabcod` or `tabren`, or a row whose lock is refused
//      is skipped whole and returned with its reason; the merge goes on.
//   5. `tabncopia` is never written (an added plan leaves it empty); the
//      other fields of MUTUAL keep their values.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// The insurer fields the merge writes, `codmut` first.
inline constexpr std::array<std::string_view, 11> kInsurerMergeFields{
    "CODMUT", "NOMMUT", "CONDOM", "CUIT",   "FORMUT",   "VALMUT",
    "TIPMUT", "PERMUT", "ULTMUT", "ESTMUT", "CONBRUSAL"};
// The plan fields the merge writes (the package's 40 less TABNCOPIA).
inline constexpr std::array<std::string_view, 39> kPlanMergeFields{
    "TABCOD",     "TABREN",     "TABDAT",     "TABFOR",    "TABPOR1",    "TABVAD1",    "TABPOR2",
    "TABVAD2",    "TABCON1",    "TABRECH1",   "TABVREC1",  "TABRECH2",   "TABVREC2",   "TABAFIL1",
    "TABLIBRE",   "TABNREC",    "TABTIPIVA",  "TABIMPTOT", "TABPORDTO",  "TABBRUSAL",  "TABIMPDTO1",
    "TABFORDTO1", "TABIMPDTO2", "TABFORDTO2", "TABSINO",   "TABSINOPRE", "TABCANITEM", "TABCONTAMA",
    "TABFLERIG",  "TABMENOR",   "TABSIGUE",   "TABGRAND",  "TABGIGAN",   "TABANTI1",   "TABANTI2",
    "TABSOLUC",   "TABPERFU",   "TABNOCLA",   "TABINDI"};

// The two package tables, opened shared from the package's folder.
struct InsurerPackage {
    std::optional<table::Table> tmutual;
    std::optional<table::Table> tplanes;
    std::string codmut;  // of the first TMUTUAL row, stored bytes
    std::string nommut;
};

struct PackageCheck {
    std::optional<InsurerPackage> package;  // set when the package is sound
    std::string problem;                    // else the operator's words (UTF-8)
    std::string detail;                     // technical detail for the log
};

// Opens tmutual.dbf and tplanes.dbf of the Windows-style `folder` (never a
// copy elsewhere) and checks them by rule 1.
PackageCheck openInsurerPackage(std::string_view folder, const os::PathMapper& mapper);

struct MergeSkip {
    std::string row;     // "mutual 123", "plan PLA123001" (UTF-8)
    std::string reason;  // the operator's words
    std::string detail;  // for the log
};

struct MergeResult {
    bool insurerAdded = false;
    bool insurerUpdated = false;
    int plansAdded = 0;
    int plansUpdated = 0;
    std::vector<MergeSkip> skipped;
    bool complete() const { return skipped.empty(); }
};

// Merges `package` into `mutual` (opened with MUT1 as the order in use) and
// `tablam` (with TABM1) by the rules above. TableError for what the engine
// cannot do at all (an unreadable table); a refused lock or a value that does
// not fit is a skip, never an error.
MergeResult mergeInsurerPackage(InsurerPackage& package, table::Table& mutual, table::Table& tablam,
                                const table::LockWait& wait);

}  // namespace korvex::accounts
