/*
 * Filters insurer shares in one pass by insurer, plan prefix, date and a nonzero sum, then sorts
 * the matches.
 */
#include "accounts/core/ges01_selection.h"

namespace korvex::accounts {

table::Result selectGes01(table::Table& vtamut, const Ges01Inputs& in) {
    // Cut or padded to three bytes: "12" becomes "12 " and "1234" becomes "123".
    std::string cdmu = in.cdmu.substr(0, 3);
    cdmu.resize(3, ' ');
    const std::string& tpla = in.tpla;
    const table::Decimal zero = table::Decimal::fromUnits(0, 2);
    table::Result shares = table::selectFrom(vtamut, [&](const table::Record& r) {
        // Only the plan's first tpla.size() bytes are compared, so an empty tpla would match every
        // plan.
        const std::string_view vmtcob = r.raw("VMTCOB");
        return r.raw("VMMUT") == cdmu && vmtcob.substr(0, tpla.size()) == tpla &&
               in.dates.holds(r.getDate("VMFEC")) &&
               r.getDecimal("VMTOT") + r.getDecimal("VMTOS") + r.getDecimal("VMAFI") != zero;
    });
    return table::orderBy(shares,
                          {table::SortKey::column("VMNRO"), table::SortKey::column("VMNROREC")});
}

}  // namespace korvex::accounts
