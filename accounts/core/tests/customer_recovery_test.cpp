// Where the recovery screen finds CLIENTE, and which codes a live customer
// holds.
#include "accounts/core/customer_recovery.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/cliente_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

TEST(RecoveryFolders, TheDefaultFolderThenTheFolderOfItemTwo) {
    using Rows = std::vector<shell::DataFolderRow>;
    struct Case {
        Rows map;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {{}, {"c:\\korvex"}},
        {{{1, "C:", "c:\\korvex\\data   "}}, {"c:\\korvex"}},
        {{{1, "C:", "\\datos"}, {2, "F:", "  \\oldsys\\prg\\dbf  "}},
         {"c:\\korvex", "\\oldsys\\prg\\dbf"}},  // trimmed, the drive not applied
        {{{2, "C:", "\\uno"}, {2, "C:", "\\dos"}}, {"c:\\korvex", "\\uno"}},
        {{{2, "C:", "    "}}, {"c:\\korvex"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recoveryFolders("c:\\korvex", c.map), c.folders);
    }
}

TEST(LiveCustomer, OnlyALiveRowHoldsACode) {
    korvex::testing::TempDir dir;
    // The last value marks a row as deleted. Code 0002 has a deleted row ahead of a live one, so a
    // lookup that stopped at the first match would miss its live holder.
    testing::writeCliente(dir / "CLIENTE.dbf", {{"0001", "PEREZ JUAN", {}, true},
                                                {"0002", "GOMEZ ANA", {}, true},
                                                {"0002", "GOMEZ ANA MARIA", {}},
                                                {"0003", "RUIZ", {}}});
    table::Table live = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
    EXPECT_FALSE(liveCustomerHolds(live, "0001"));  // only the deleted row has it
    EXPECT_TRUE(liveCustomerHolds(live, "0002"));
    EXPECT_TRUE(liveCustomerHolds(live, "0003"));
    EXPECT_FALSE(liveCustomerHolds(live, "000"));  // a whole code, not a prefix
    EXPECT_FALSE(liveCustomerHolds(live, "9999"));

    table::Table shows = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
    // With deleted rows showing, the deleted 0001 would look like a holder, so the call must throw
    // instead of answering.
    shows.setShowDeleted(true);
    EXPECT_THROW(liveCustomerHolds(shows, "0001"), table::TableError);
}

}  // namespace
}  // namespace korvex::accounts
