// The cash-register mode through the real epsonlink against the simulated
// printer: a ticket and a credit note, each header carrying the number the
// printer gave it.
#include <gtest/gtest.h>

#include "invoicing/core/printing/registradora.h"
#include "invoicing/core/printing/tests/driver_site.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tables.h"

namespace korvex::invoicing::printing {
namespace {

using testing::DriverSite;
using testing::RecordingOperator;

// The bucket is an index from zero here, so 1 is the second bucket, the one booked in DIACAJ02.
RegisterEntry entry(std::size_t bucket, const char* amount, RegisterMode mode) {
    RegisterEntry e;
    for (Decimal& a : e.amounts)
        a = Decimal(0, 2);
    e.amounts[bucket] = *Decimal::parse(amount);
    // Has to follow the amounts, because checkRegister refuses an entry whose total was left at
    // zero.
    e.total = bucketSum(e);
    e.mode = mode;
    e.ticketNumber = "12";
    return e;
}

TEST(RegistradoraLive, ATicketAndACreditNoteRecordTheSimulatorsNumbers) {
    DriverSite site(fiscalsim::Family::Epson);
    // Sets the last numbers used, so the next ticket must be 42 and the next credit note 7. An
    // empty answer means the simulator took both settings.
    ASSERT_EQ(site.printer().control("counter ticket 41\ncounter credit_note_B 6"), "");
    const auto file = site.root() / "diario.dbf";
    table::Table::create(file, tables::diario());
    table::Table diario = table::Table::open(file, tables::diario());
    const RegisterSetup setup{"COM1", "2"};
    RecordingOperator op;
    // The ticket goes first, and the reads at the end rely on that record order.
    for (RegisterMode mode : {RegisterMode::Ticket, RegisterMode::CreditNote}) {
        const RegisterEntry e = entry(1, "121.00", mode);
        ASSERT_FALSE(checkRegister(e));
        // Loads the real library; the number and point in the outcome are then what recordRegister
        // books.
        PrintOutcome o = printRegister(e, setup, extlib::libraryLoader(), op);
        ASSERT_EQ(o.state, PrintOutcome::State::Printed) << o.detail;
        ASSERT_TRUE(recordRegister(e, setup, o, {}, {"20261227", "06:40:00"}, diario,
                                   table::LockWait::tryOnce()));
    }
    EXPECT_TRUE(op.notices.empty());
    // The simulator's own journal must show the same numbers as the headers, so a number made up
    // on the way would be noticed.
    EXPECT_NE(site.journalWith("\"kind\":\"ticket\",\"letter\":\"\",\"number\":42"), "");
    EXPECT_NE(site.journalWith("\"kind\":\"credit_note\",\"letter\":\"B\",\"number\":7"), "");

    table::Table t = table::Table::open(file);
    ASSERT_TRUE(t.first());
    // The setup's "2" becomes "B002" for the ticket and "0002" for the credit note.
    EXPECT_EQ(t.getString("DIAPTEM"), "B002");
    EXPECT_EQ(t.getDecimal("DIANRO").toInt64(), 42);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.getString("DIAPTEM"), "0002");
    EXPECT_EQ(t.getDecimal("DIANRO").toInt64(), 7);
    // A credit note is booked with its sign turned: 121.00 goes in and -121.00 is stored.
    EXPECT_EQ(t.getDecimal("DIACAJ02"), *Decimal::parse("-121.00"));
}

}  // namespace
}  // namespace korvex::invoicing::printing
