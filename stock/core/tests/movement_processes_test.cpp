// Two workstations returning units of one product at the same time: every
// unit is counted, and the log has one row per change whose figures chain
// (each row's "before" is the previous row's "after" for that counter).
#include <gtest/gtest.h>

#include <map>

#include "stock/core/movement.h"
#include "stock/core/tests/stock_fixture.h"
#include "tests/support/child_process.h"

namespace korvex::stock {
namespace {

using table::LockWait;
using table::Table;

const std::string kCode = "  12345";

TEST(ReturnRuleAcrossProcesses, EveryUnitCountedAndOneRowPerChange) {
    testing::DataFolder data;
    data.add({kCode, 0, 0, 10});
    data.add({"  77777", 0, 0, 10});
    constexpr int kLines = 400;
    korvex::testing::Signal ready, go;
    auto worker = [&](bool loose) {
        return [&, loose]() -> int {
            Table stock = Table::open(data.stockPath);
            Table critico = Table::open(data.criticoPath);
            testing::KeptReports reports;
            MovementRule rule({stock, critico, nullptr}, reports);
            ready.notify();
            if (!go.waitFor())
                return 2;
            for (int i = 0; i < kLines; ++i) {
                // Packs of 1 from one side, loose units of 3 (with carries)
                // from the other, so that both counters race.
                MovementResult r =
                    rule.returnLine({kCode, loose ? 3 : 1, loose, 10, "0001", i},
                                    ReturnPath::CreditNote, LockWait::untilGranted());
                if (r.outcome != MovementOutcome::ChangedAndLogged || !r.complete())
                    return 1;
            }
            return 0;
        };
    };
    korvex::testing::Child packs(worker(false));
    korvex::testing::Child units(worker(true));
    ASSERT_TRUE(ready.waitFor());
    ASSERT_TRUE(ready.waitFor());
    go.notify();
    go.notify();
    EXPECT_EQ(packs.wait(), 0);
    EXPECT_EQ(units.wait(), 0);

    const std::int64_t stoact = data.counter(kCode, "STOACT");
    const std::int64_t stofra = data.counter(kCode, "STOFRA");
    EXPECT_EQ(stoact * 10 + stofra, kLines * 10 + kLines * 3);
    EXPECT_LT(stofra, 10);

    // Packs formed by carries: three units a line, ten a pack.
    const std::int64_t carries = stoact - kLines;
    auto rows = data.log();
    EXPECT_EQ(static_cast<std::int64_t>(rows.size()), 2 * kLines + 2 * carries);
    std::map<std::string, std::int64_t> last{{" ", 0}, {"F", 0}};
    for (const auto& row : rows) {
        ASSERT_EQ(row.cricod, kCode);
        ASSERT_EQ(std::stoll(row.criant), last[row.crifraent]) << "a change was lost or re-ordered";
        last[row.crifraent] = std::stoll(row.criact);
    }
    EXPECT_EQ(last[" "], stoact);
    EXPECT_EQ(last["F"], stofra);
    EXPECT_EQ(data.counter("  77777", "STOACT"), 0);
}

}  // namespace
}  // namespace korvex::stock
