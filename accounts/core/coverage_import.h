#pragma once
// The coverage import of frm_pasacoberturas: the export file of another
// pharmacy system (drovel.txt, an outside file, read defensively) taken as
// consecutive 98-byte blocks, each a product's code, name, fixed amount and
// coverage percent, appended to DIBA. No Qt.
//
// Block layout (positions from 1; the exporter's line end falls among the
// positions not read):
//   1-6    product code     -> codmed: a blank, then the code without its
//                              trailing blanks
//   7-11   not read
//   12-42  product name     -> vadnom, the bytes as read (Windows-1252)
//   43-61  fixed amount     -> vadmfij1: the number that begins after any
//                              blanks, up to the first character that cannot
//                              continue it (a leading minus, the point as the
//                              decimal separator); none is 0
//   62     percent sign     -> with 63-65, vadaut "A" when they read as a
//                              negative number, else a blank
//   63-65  coverage percent -> vadpor, the three bytes as read
//   66-98  not read
// A last block shorter than 98 bytes gives a row whose missing positions are
// empty. The amount is read within 43-61 only, so a blank amount before the
// sign of a percent never takes the percent for the amount.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/table.h"

namespace korvex::accounts {

inline constexpr std::size_t kCoverageBlock = 98;

struct CoverageRecord {
    std::string codmed;
    std::string vadnom;
    std::string vadpor;
    std::string vadaut;
    // As read, any number of decimals; nullopt for digits too many to hold.
    std::optional<table::Decimal> vadmfij1;
};

// One block (98 bytes, or fewer for the last one) cut into its fields.
CoverageRecord parseCoverageBlock(std::string_view block);

struct CoverageSkip {
    long record = 0;     // 1-based position in the file
    std::string codmed;  // stored bytes
    std::string amount;  // the amount as read
};

struct CoverageResult {
    long records = 0;                   // blocks read
    long written = 0;                   // rows appended
    std::vector<CoverageSkip> skipped;  // amounts that do not fit vadmfij1
};

// Called after each block with the blocks read so far, the blocks of the
// file, and the record just read (written or not).
using CoverageProgress =
    std::function<void(long done, long total, const CoverageRecord& record, bool written)>;

// Appends one row per block of `data` to `diba` (open, exclusive or not),
// each written at once, the amount rounded to the field's decimals half away
// from zero; a block whose amount does not fit the field is skipped and
// returned. TableError for what the engine cannot do otherwise.
CoverageResult importCoverage(std::string_view data, table::Table& diba,
                              const CoverageProgress& progress = {});

}  // namespace korvex::accounts
