// The pending list in both sources and the showing of one pre-sale over the
// fixture site: which pre-sales are listed, what the lookups give, and what
// the work table holds.
#include <gtest/gtest.h>

#include "invoicing/core/printing/presale_view.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::printing {
namespace {

using invoicing::testing::kToday;
using invoicing::testing::Site;

// The pre-sale point that the list is asked for. Rows carry it as four characters, so point 1
// reads "0001" below and the vouchers written on point 3 read "0003".
constexpr int kPprevta = 1;

// Joins each row into one string so that a failed comparison prints whole rows. The customer comes
// last and keeps its blanks: a blank four-character code leaves five spaces after the seller, an
// empty one leaves a single space.
std::vector<std::string> listed(const std::vector<PendingRow>& rows) {
    std::vector<std::string> out;
    for (const PendingRow& r : rows)
        out.push_back(r.point + " " + std::to_string(r.number) + " " + r.seller + " " + r.customer);
    return out;
}

// Fetches a row through pendingList itself, so the ShowPresale tests start from what the list
// really yields. It matches the number alone and takes the first hit, so a number used on two
// points would be ambiguous. A miss records a failure without stopping the test and gives back an
// empty row.
PendingRow rowOf(const Site& site, std::int64_t number, ListMode mode = ListMode::FromVouchers) {
    for (const PendingRow& r : pendingList(site.folder(), mode, kToday, kPprevta))
        if (r.number == number)
            return r;
    ADD_FAILURE() << number << " not listed";
    return {};
}

// Four vouchers go in and three rows come out. Voucher 7 gives two rows because its lines belong
// to two sellers, while its namesake on point 3 and voucher 9 drop out.
TEST(PendingList, FromTheVouchersOnlyTheCashDateAndThePreSalePointOncePerSellerAndCustomer) {
    Site site;
    site.write(presale::walkIn(7, kPprevta));  // lines of sellers 01 and 02
    site.write(presale::onAccount(8, kPprevta));
    site.write(presale::onAccount(7, 3));  // the same number on another point
    presale::PresaleSpec earlier = presale::onAccount(9, kPprevta);
    earlier.date = "20261220";
    site.write(earlier);  // still pending, but the shift stamps today's cash
    {
        // An earlier cash: its header carries another cash date.
        table::Table d = table::Table::open(site.folder().file("DIARIO"), tables::diario());
        // The header is looked up by voucher date and voucher identity. The cash date is a
        // separate field, and it is the one changed here.
        std::optional<std::uint32_t> h = findHeader(d, "20261220", VoucherId{"0X", "0001", 9});
        // The result is dereferenced two lines further on, so a miss has to stop the test here.
        ASSERT_TRUE(h);
        d.goTo(*h);
        d.setDate("DIAFECTUR", "20261220");
    }
    EXPECT_EQ(listed(pendingList(site.folder(), ListMode::FromVouchers, kToday, kPprevta)),
              (std::vector<std::string>{"0001 7 01     ", "0001 7 02     ", "0001 8 01 0001"}));
}

// Here the point passed in does not filter, and the walk-in with two sellers gives one row, under
// seller 01. The customer is empty even for the on-account voucher, so a row from this source says
// less than one from the vouchers.
TEST(PendingList, FromTheListTableTheRowsAsTheyStand) {
    Site site;
    site.write(presale::walkIn(7, kPprevta));
    site.write(presale::onAccount(7, 3));
    EXPECT_EQ(listed(pendingList(site.folder(), ListMode::FromPendingList, kToday, kPprevta)),
              (std::vector<std::string>{"0001 7 01 ", "0003 7 01 "}));
}

TEST(ShowPresale, InsuredSaleWithItsPlanCardAndLines) {
    Site site;
    presale::PresaleSpec wanted = presale::insured(12, kPprevta, true);
    wanted.card = presale::CardPayment{presale::kCard, table::Decimal(5000, 2)};
    site.write(wanted);
    const std::filesystem::path work = site.root() / "mimovim.dbf";
    // The mode given here matches the one that produced the row. The last argument is the path of
    // the work table that the call fills.
    ShowOutcome o = showPresale(site.folder(), rowOf(site, 12), ListMode::FromVouchers, work);
    ASSERT_TRUE(o.shown);
    EXPECT_TRUE(o.notices.empty());
    const ShownPresale& s = *o.shown;
    EXPECT_EQ(s.presale.customer, "0004");
    EXPECT_EQ(s.vatClass, 4);
    // A prefix is compared, so whatever follows the name in the field does not matter.
    EXPECT_EQ(s.sellerName.substr(0, 12), "GARCIA MARIA");
    EXPECT_EQ(s.insurer, "001");  // the first insurer row, not the co-insurer
    EXPECT_EQ(s.insurerForm, "M");
    EXPECT_EQ(s.coveragePercent, table::Decimal(40, 0));
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(s.insurerDocumentFlag(), 'G');
    // The two amounts agree with the 40 percent of coverage: 120000 of 120000 + 180000 is 40
    // percent, and the affiliate is left with the other 60.
    EXPECT_EQ(s.insurerAmount, table::Decimal(120000, 2));
    EXPECT_EQ(s.affiliateAmount, table::Decimal(180000, 2));
    EXPECT_EQ(s.cardCode, "01");
    EXPECT_EQ(s.cardName.substr(0, 4), "VISA");
    // Stops the test if the count is wrong, since the next checks index into the lines.
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].quantity, table::Decimal(2, 0));
    // Equal to the whole insurer amount checked above.
    EXPECT_EQ(s.lines[0].insurerDiscount, table::Decimal(120000, 2));
    // Read back from disk after the call has returned, so this counts rows really written, one for
    // each shown line.
    table::Table t = table::Table::open(work);
    EXPECT_EQ(t.recCount(), 2u);
}

TEST(ShowPresale, WithoutInsurerOrCardAndALineWhoseProductIsGone) {
    Site site;
    site.write(presale::walkIn(13, kPprevta));
    {
        // The product goes after the pre-sale is written and before it is shown, so the voucher
        // keeps a line that STOCK can no longer answer. The inner block ends this table handle
        // before showPresale runs.
        table::Table stock =
            table::Table::open(site.folder().file("STOCK"), stock::tables::stock());
        // deleteRecord works on the record the seek lands on, so a failed seek must end the test
        // before it.
        ASSERT_TRUE(stock.seek(table::SeekKey().text(presale::products::kPerfume, 7)));
        stock.deleteRecord();
    }
    const std::filesystem::path work = site.root() / "mimovim.dbf";
    ShowOutcome o = showPresale(site.folder(), rowOf(site, 13), ListMode::FromVouchers, work);
    ASSERT_TRUE(o.shown);
    const ShownPresale& s = *o.shown;
    EXPECT_FALSE(s.hasCustomer());
    // Having no insurer shows as the code "999", not as an empty string, so code that tests for an
    // insurer has to compare with it.
    EXPECT_EQ(s.insurer, "999");
    EXPECT_TRUE(s.coveragePercent.isZero());
    EXPECT_TRUE(s.cardCode.empty());
    ASSERT_EQ(s.lines.size(), 1u);
    // The line that stays is item 1; the perfume line is the one left out.
    EXPECT_EQ(s.lines[0].item, 1);
    // Shown with the code of the line left out, so that it is not invoiced.
    EXPECT_EQ(s.missingProducts, std::vector<std::string>{presale::products::kPerfume});
    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(o.notices.empty());
    EXPECT_EQ(o.notices.back().text,
              std::string("PRODUCTO ") + presale::products::kPerfume + " NO ENCONTRADO EN STOCK");
    table::Table t = table::Table::open(work);
    EXPECT_EQ(t.recCount(), 1u);
    // The re-keying still reaches the line the work table left out.
    table::Table movim = table::Table::open(site.folder().file("MOVIM"), tables::movim());
    EXPECT_EQ(findLines(movim, s.presale.id).size(), 2u);
}

// A list-table row arrives with an empty customer, yet the shown pre-sale has "0001" and that
// customer's VAT class, so both come from the voucher's own data and not from the row.
TEST(ShowPresale, FromTheListTableTheSellerAndCustomerAreTheFirstLines) {
    Site site;
    site.write(presale::onAccount(14, kPprevta));
    const std::filesystem::path work = site.root() / "mimovim.dbf";
    ShowOutcome o = showPresale(site.folder(), rowOf(site, 14, ListMode::FromPendingList),
                                ListMode::FromPendingList, work);
    ASSERT_TRUE(o.shown);
    EXPECT_EQ(o.shown->presale.customer, "0001");
    EXPECT_EQ(o.shown->vatClass, 1);
    EXPECT_EQ(o.shown->sellerCode, "01");
}

TEST(ShowPresale, HeaderNoLongerPendingOrSellerUnknown) {
    Site site;
    site.write(presale::walkIn(15, kPprevta));
    // Taken while the header is still pending and used again after the close, which makes it a
    // stale row like one left on a screen.
    PendingRow row = rowOf(site, 15);
    const std::filesystem::path work = site.root() / "mimovim.dbf";

    PendingRow strange = row;
    // Type, point and number still match the header, so just the seller lookup fails. That costs
    // one notice and an empty seller code, but the pre-sale is still shown.
    strange.seller = "77";
    ShowOutcome unknownSeller = showPresale(site.folder(), strange, ListMode::FromVouchers, work);
    ASSERT_TRUE(unknownSeller.shown);
    EXPECT_EQ(unknownSeller.notices.size(), 1u);
    EXPECT_EQ(unknownSeller.notices[0].text, kSellerNotFound);
    EXPECT_TRUE(unknownSeller.shown->sellerCode.empty());

    invoicing::testing::Recorder log;
    // Ends the pending state of the same voucher. The four blanks are the customer code of a
    // walk-in, as the voucher list gives it.
    closeEstado(site.context(log), Presale{row.date, {row.type, row.point, row.number}, "    "},
                ListMode::FromVouchers, EstadoLogin{true, true});
    // The row is unchanged; what differs is the header. With none pending there is nothing to
    // show, so the outcome is empty and one notice says why.
    ShowOutcome gone = showPresale(site.folder(), row, ListMode::FromVouchers, work);
    EXPECT_FALSE(gone.shown);
    ASSERT_EQ(gone.notices.size(), 1u);
    EXPECT_EQ(gone.notices[0].text, kHeaderNotFound);
    EXPECT_EQ(gone.notices[0].title, kMensajeDelSistema);
}

}  // namespace
}  // namespace korvex::invoicing::printing
