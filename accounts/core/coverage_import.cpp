/*
 * Turns a fixed-width export into table rows, block by block. Each block is cut into a record,
 * copied into one reused row and appended unless its amount cannot be stored. Such a block is
 * still counted, noted as skipped and reported to the progress callback. Other table errors end
 * the import.
 */
#include "accounts/core/coverage_import.h"

#include "accounts/core/leading_number.h"
#include "platform/table/errors.h"

namespace korvex::accounts {

namespace {

// Offsets (0-based) and widths of the fields read; see the table in the
// header.
constexpr std::size_t kCodeAt = 0, kCodeWidth = 6;
constexpr std::size_t kNameAt = 11, kNameWidth = 31;
constexpr std::size_t kAmountAt = 42, kAmountWidth = 19;   // positions 43-61
constexpr std::size_t kSignAt = 61;                        // position 62
constexpr std::size_t kPercentAt = 62, kPercentWidth = 3;  // positions 63-65

// The bytes of [at, at + width) that the block has; fewer (or none) when it
// is short.
std::string_view part(std::string_view block, std::size_t at, std::size_t width) {
    // substr throws when the start lies past the end, which a short last block can cause; a width
    // that runs over is clipped by substr itself.
    if (at >= block.size())
        return {};
    return block.substr(at, width);
}

}  // namespace

CoverageRecord parseCoverageBlock(std::string_view block) {
    CoverageRecord r;
    std::string code(part(block, kCodeAt, kCodeWidth));
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    // A blank product code leaves just the single leading blank.
    r.codmed = " " + code;
    r.vadnom = std::string(part(block, kNameAt, kNameWidth));
    r.vadmfij1 = leadingNumber(part(block, kAmountAt, kAmountWidth));
    r.vadpor = std::string(part(block, kPercentAt, kPercentWidth));
    // Positions 62-65 as a number: negative only with a minus and a digit
    // above zero after it.
    const std::optional<table::Decimal> sign =
        leadingNumber(part(block, kSignAt, 1 + kPercentWidth));
    // "-050" reads as -50 and gives A; "-000" is zero and " 050" is positive, so both give a
    // blank.
    const bool negative = sign && *sign < table::Decimal::fromUnits(0, 0);
    r.vadaut = std::string(1, negative ? 'A' : ' ');
    return r;
}

CoverageResult importCoverage(std::string_view data, table::Table& diba,
                              const CoverageProgress& progress) {
    CoverageResult result;
    // Rounds up so that a short last block counts: 98 bytes give 1, 99 give 2, none gives 0.
    const long total = static_cast<long>((data.size() + kCoverageBlock - 1) / kCoverageBlock);
    const int amountField = diba.fieldIndex("VADMFIJ1");
    const int decimals = diba.fields()[static_cast<std::size_t>(amountField)].def.decimals;
    table::Record row = diba.blankRecord();
    for (std::size_t at = 0; at < data.size(); at += kCoverageBlock) {
        const std::string_view block = data.substr(at, kCoverageBlock);
        const CoverageRecord r = parseCoverageBlock(block);
        ++result.records;
        // Clears what the previous block left, since the same record serves every block.
        row.clear();
        row.setString("CODMED", r.codmed);
        row.setString("VADNOM", r.vadnom);
        row.setString("VADPOR", r.vadpor);
        row.setString("VADAUT", r.vadaut);
        bool written = false;
        try {
            // No value means too many digits; it takes the same skip path as an amount that
            // overflows the field.
            if (r.vadmfij1) {
                row.setDecimal(amountField, r.vadmfij1->rescaled(decimals));
                written = true;
            }
        } catch (const table::TableError& e) {
            if (e.code() != table::ErrorCode::ValueDoesNotFit)
                throw;
        }
        // The amount's text is cut from the block again, because the parsed record may hold no
        // number to show.
        if (!written) {
            result.skipped.push_back({result.records, r.codmed,
                                      leadingNumberText(part(block, kAmountAt, kAmountWidth))});
        }
        if (written) {
            diba.append(row);
            ++result.written;
        }
        if (progress)
            progress(result.records, total, r, written);
    }
    return result;
}

}  // namespace korvex::accounts
