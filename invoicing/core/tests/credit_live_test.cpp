// End to end over a pseudo-terminal: a pre-sale printed as a ticket through
// the installed epsonlink and the simulated printer, then credited through
// the same driver. The "11" voucher carries the printer's credit-note number.
#include <gtest/gtest.h>

#include "invoicing/core/credit_note_writeback.h"
#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/tests/driver_site.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/returns_site.h"

namespace korvex::invoicing {
namespace {

using table::Decimal;
using table::Record;
namespace products = presale::products;

TEST(CreditLive, ATicketPrintedThenCredited) {
    // Declared before the site, so it is destroyed after it and is there for both the ticket and
    // the credit note.
    printing::testing::DriverSite driver(fiscalsim::Family::Epson);
    testing::ReturnsSite site;
    const Presale p = site.write(presale::walkIn(12, 1));
    // Read once the pre-sale is written but before it is printed, so the stock check near the end
    // measures printing and crediting together.
    const auto drugBefore = site.stockOf(products::kDrug);

    // The ticket, as the pending pre-sale form prints it.
    printing::ShownPresale shown;
    shown.presale = p;
    {
        // The tables live in an inner scope, so these handles are gone before facturar works on
        // the same folder.
        table::Table m = table::Table::open(site.file("MOVIM"), tables::movim());
        table::Table s = table::Table::open(site.file("STOCK"), stock::tables::stock());
        // The lines are looked up by the pre-sale's own id: the "04" number exists only once the
        // printer has given it.
        for (const SaleLine& l : saleLines(m, s, p.id, kProductoNoEncontrado)) {
            printing::ShownLine sl;
            sl.item = l.line;
            sl.quantity = Decimal::fromInt(l.quantity);
            sl.name = l.name;
            sl.presentation = l.presentation;
            sl.price = l.price;
            sl.taxed = l.taxed == 1;
            shown.lines.push_back(sl);
            // Price times quantity with no discount taken off: 2 units at 1500.00 would add
            // 3000.00 to the cash.
            shown.cash += l.price * Decimal::fromInt(l.quantity);
        }
    }
    testing::Recorder log;
    printing::testing::RecordingOperator op;
    printing::FacturarContext fc{site.context(log), extlib::libraryLoader(), &op};
    printing::FacturarResult printed =
        printing::facturar(fc, shown, {"COM1", 2, "ROSARIO", "EPU220"});
    // Fatal on failure, because the ticket's id and each later lookup are built from the number
    // this result carries.
    ASSERT_EQ(printed.status, printing::FacturarStatus::Printed) << log.rows.size();
    const VoucherId ticketId{"04", "B002", printed.fiscalNumber};
    ASSERT_EQ(printed.fiscalNumber, driver.printer().lastNumber("invoice_B"));

    // The credit note of the whole ticket.
    CreditNoteInput in;
    {
        // Opened again after the print, so the header and lines are read as the printing left
        // them, under the "04" id.
        table::Table d = table::Table::open(site.file("DIARIO"), tables::diario());
        table::Table m = table::Table::open(site.file("MOVIM"), tables::movim());
        table::Table s = table::Table::open(site.file("STOCK"), stock::tables::stock());
        auto found = ticketsByNumber(d, m, "B002", printed.fiscalNumber);
        ASSERT_FALSE(found.empty());
        in.ticket = found.front();
        in.lines = saleLines(m, s, ticketId, kProductoNoEncontrado);
    }
    // Only marked lines are credited; marking each one makes this a credit of the whole ticket.
    for (SaleLine& l : in.lines)
        l.marked = true;
    in.shift = {"01", testing::kToday, "01"};
    CreditContext cc;
    cc.folder = site.folder();
    // The same recorder the print used, so the check that it is empty covers both operations.
    cc.reporter = &log;
    cc.loader = extlib::libraryLoader();
    cc.op = &op;
    cc.port = "COM1";
    CreditResult r = issueCreditNote(cc, in);
    ASSERT_EQ(r.status, CreditStatus::Written) << r.message;
    EXPECT_TRUE(log.rows.empty());

    // The simulator keeps a counter per kind and letter, so this number is independent of the
    // ticket's; the "B" follows from the point B002.
    const long noteNumber = driver.printer().lastNumber("credit_note_B");
    EXPECT_GT(noteNumber, 0);
    EXPECT_EQ(r.number, noteNumber);
    const std::string journal = driver.journalWith("\"kind\":\"credit_note\"");
    EXPECT_NE(journal.find("\"status\":\"closed\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("AMOXICILINA 500"), std::string::npos) << journal;

    bool noteFound = false, ticketMarked = false;
    // One pass looks for both headers. The type is part of each test because a note and a ticket
    // may carry the same number.
    for (const Record& d : site.rows("DIARIO")) {
        if (d.getString("DIATIP") == "11" && d.getString("DIAPTEM") == "B002" &&
            d.getDecimal("DIANRO").toInt64() == noteNumber)
            noteFound = true;
        if (d.getString("DIATIP") == "04" && d.getDecimal("DIANRO").toInt64() == ticketId.number)
            ticketMarked = d.getString("DIATEST") == "A";
    }
    EXPECT_TRUE(noteFound);
    EXPECT_TRUE(ticketMarked);
    EXPECT_EQ(site.stockOf(products::kDrug).first, drugBefore.first + 2);

    // A second credit of the same ticket is not possible: it is found no more.
    table::Table d = table::Table::open(site.file("DIARIO"), tables::diario());
    table::Table m = table::Table::open(site.file("MOVIM"), tables::movim());
    EXPECT_TRUE(ticketsByNumber(d, m, "B002", printed.fiscalNumber).empty());
    // The input still holds the header read before the first credit, so the refusal has to come
    // from the table's present state.
    EXPECT_EQ(issueCreditNote(cc, in).status, CreditStatus::NotCreditable);
    // An unmoved counter shows that the refusal came before anything was numbered by the printer.
    EXPECT_EQ(driver.printer().lastNumber("credit_note_B"), noteNumber);
}

}  // namespace
}  // namespace korvex::invoicing
