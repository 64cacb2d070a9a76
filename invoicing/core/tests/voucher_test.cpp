// The voucher identity and the lookups of a pre-sale's rows through the
// owners' keys, over pre-sales written as the counter program writes them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "invoicing/core/voucher.h"
#include "invoicing/core/voucher_rows.h"

namespace korvex::invoicing {
namespace {

using testing::kToday;
using testing::Site;

TEST(VoucherPoint, IsALetterTwoZerosAndTheDigit) {
    struct Case {
        char first;
        int digit;
        const char* point;
    };
    // The cases take in each accepted first character and both ends of the digit range, 0 and 9.
    for (const Case& c :
         {Case{'0', 1, "0001"}, Case{'A', 2, "A002"}, Case{'B', 0, "B000"}, Case{'T', 9, "T009"}}) {
        EXPECT_EQ(makePoint(c.first, c.digit), c.point);
        // The digit comes back as a character, not a number: "A002" gives '2'.
        EXPECT_EQ(pointOfSale(c.point), '0' + c.digit);
    }
    // A digit that has no one-character form would build a point nothing finds.
    EXPECT_THROW(makePoint('B', 10), std::invalid_argument);
    // '0' - 1 is '/', just as '0' + 10 is ':', so without the range check these would give "B00/"
    // and "B00:".
    EXPECT_THROW(makePoint('B', -1), std::invalid_argument);
    EXPECT_THROW(makePoint('X', 1), std::invalid_argument);
}

TEST(VoucherId, WellFormedAndDescribed) {
    EXPECT_TRUE(isWellFormed({"0X", "0001", 1}));
    // The largest number that fits the eight-digit key field; the next line goes one past it.
    EXPECT_TRUE(isWellFormed({"04", "B002", 99999999}));
    EXPECT_FALSE(isWellFormed({"04", "B002", 100000000}));
    EXPECT_FALSE(isWellFormed({"04", "B002", 0}));
    EXPECT_FALSE(isWellFormed({"4", "B002", 1}));
    EXPECT_FALSE(isWellFormed({"04", "B02", 1}));
    EXPECT_EQ(describe({"04", "B002", 1234}), "04 B002 00001234");
}

// Only the first six characters count, and they are compared exactly: padding or a suffix after
// them is accepted, while a leading space or lower case is not.
TEST(PrinterCode, KorvexTakesEveryCodeThatBeginsWithMatriz) {
    EXPECT_TRUE(isSiteWithoutPrinter("MATRIZ  "));
    EXPECT_TRUE(isSiteWithoutPrinter("MATRIZ2"));
    EXPECT_FALSE(isSiteWithoutPrinter(" MATRIZ"));
    EXPECT_FALSE(isSiteWithoutPrinter("matriz"));
    EXPECT_FALSE(isSiteWithoutPrinter("EPU220"));
}

// One kind of pre-sale: `make` takes the number and the point-of-sale digit, and the counts are
// the rows expected in each table for a single pre-sale.
struct ShapeCase {
    const char* name;
    presale::PresaleSpec (*make)(std::int64_t, int);
    std::size_t lines, accounts, insurers, cards;
};

// Fixes the last argument of `insured`, since the plain function pointer in ShapeCase takes only
// two; true is expected to give two insurer rows and false one.
presale::PresaleSpec coInsured(std::int64_t n, int p) {
    return presale::insured(n, p, true);
}
presale::PresaleSpec insuredOnce(std::int64_t n, int p) {
    return presale::insured(n, p, false);
}

TEST(PresaleRows, EveryShapeIsFoundThroughItsKeysAndTwoPointsStayApart) {
    const ShapeCase shapes[] = {
        {"walk-in", presale::walkIn, 2, 0, 0, 0}, {"on account", presale::onAccount, 3, 1, 0, 0},
        {"insurer", insuredOnce, 2, 0, 1, 0},     {"co-insurer", coInsured, 2, 0, 2, 0},
        {"card", presale::cardSale, 2, 0, 0, 1},
    };
    for (const ShapeCase& s : shapes) {
        SCOPED_TRACE(s.name);
        // A fresh site for each shape, so that reusing number 123 does not mix rows of different
        // shapes.
        Site site;
        // The same number on two pre-sale points: two vouchers.
        Presale one = site.write(s.make(123, 1));
        Presale two = site.write(s.make(123, 2));
        EXPECT_EQ(one.id, (VoucherId{"0X", "0001", 123}));
        EXPECT_EQ(two.id.point, "0002");

        VoucherTables t = VoucherTables::open(site.folder());
        // Both pre-sales are looked up in the same open tables, so a lookup that ignored the point
        // would return doubled counts or the other one's rows.
        for (const Presale& p : {one, two}) {
            PresaleRows rows = t.rowsOf(p);
            ASSERT_TRUE(rows.header.has_value());
            t.diario.goTo(*rows.header);
            EXPECT_EQ(t.diario.getString("DIAPTEM"), p.id.point);
            // The number sits right-aligned in eight characters of the key.
            t.diario.setOrder("DIA1");
            // For the first pre-sale the key reads "202612260X0001     123": date, type, point,
            // then five blanks and three digits.
            EXPECT_EQ(t.diario.currentKey(), std::string(kToday) + "0X" + p.id.point + "     123");

            ASSERT_EQ(rows.lines.size(), s.lines);
            for (std::size_t i = 0; i < rows.lines.size(); ++i) {
                // Lines must come back numbered 1, 2, 3 without gaps and in that order, not merely
                // in the right quantity.
                EXPECT_EQ(rows.lines[i].line, static_cast<int>(i) + 1);
                // Returns to the row by record number to prove that it belongs to this point and
                // not to the other pre-sale numbered 123.
                t.movim.goTo(rows.lines[i].recno);
                EXPECT_EQ(t.movim.getString("MOVPTEM"), p.id.point);
            }
            EXPECT_EQ(rows.accounts.size(), s.accounts);
            EXPECT_EQ(rows.insurers.size(), s.insurers);
            EXPECT_EQ(rows.cards.size(), s.cards);
            ASSERT_EQ(rows.list.size(), 1u);
            // Runs only for the two insurer shapes; for the others the list is empty, as the count
            // above has checked.
            for (std::uint32_t n : rows.insurers) {
                t.vtamut.goTo(n);
                EXPECT_EQ(t.vtamut.getString("VMPTEM"), p.id.point);
            }
            for (std::uint32_t n : rows.cards) {
                t.ventar.goTo(n);
                EXPECT_EQ(t.ventar.getString("VTCPTEM"), p.id.point);
            }
            t.tmpdia.goTo(rows.list[0]);
            EXPECT_EQ(t.tmpdia.getString("PUNTO"), p.id.point);
        }
        // Another date finds no header: the date is part of the header's key.
        EXPECT_FALSE(findHeader(t.diario, "20261225", one.id).has_value());
    }
}

TEST(PresaleRows, APresaleStaysPendingUntilItsHeaderLeavesThePendingKey) {
    Site site;
    Presale p = site.write(presale::walkIn(55, 1));
    VoucherTables t = VoucherTables::open(site.folder());
    // Checked once before the change, so that the later false can only come from the re-keying.
    EXPECT_TRUE(isStillPending(t.diario, p));

    // Another workstation re-keys the header meanwhile.
    table::Table other = table::Table::open(site.folder().file("DIARIO"), tables::diario());
    std::optional<std::uint32_t> h = findHeader(other, p.date, p.id);
    ASSERT_TRUE(h.has_value());
    other.goTo(*h);
    // The type is part of the header's key, so going from "0X" to "04" takes the row out of reach
    // of the pending identity, though the record itself still exists.
    other.setString("DIATIP", "04");
    EXPECT_FALSE(isStillPending(t.diario, p));
}

TEST(PresaleRows, ALinesCustomerIsSoughtWhenTheCallerHasNone) {
    Site site;
    Presale p = site.write(presale::onAccount(77, 1));
    VoucherTables t = VoucherTables::open(site.folder());
    p.customer.clear();  // as a list row from tmpdia leaves it
    // With the customer blank, rowsOf has to get it from the pre-sale's other rows before it can
    // reach the account row.
    EXPECT_EQ(t.rowsOf(p).accounts.size(), 1u);
    // The lower-level lookup does no such search: four blanks are taken as the customer and match
    // nothing.
    EXPECT_TRUE(findAccountRows(t.ctacli, "    ", p.date, p.id).empty());
}

}  // namespace
}  // namespace korvex::invoicing
