// The counter sale's rules over a small site: entries classified and found
// by troquel and barcode prefix, customer and insurer texts told apart from
// codes, mitemp's amounts to the cent and its refusals, and the rows the
// pickers list (deleted rows hidden, plans of one insurer only).
#include "invoicing/core/counter_sale.h"

#include <gtest/gtest.h>

#include "invoicing/core/tests/counter_sale_site.h"

namespace korvex::invoicing::counter_sale {
namespace {

using table::Decimal;
using testing::CounterSite;

// Amounts in these tests are whole cents, so cents(1234) is 12.34.
Decimal cents(std::int64_t c) {
    return Decimal(c, 2);
}

// Outer blanks are dropped first. Digits alone make a troquel up to seven characters and a barcode
// from eight on. A letter among the first seven makes the entry a name, which is put in upper
// case: "123456a" has its letter in seventh place and is a name, while in "12345678A" it comes
// ninth and the entry remains a barcode.
TEST(CounterSaleEntry, IsClassifiedByItsFirstSevenCharacters) {
    struct Case {
        const char* typed;
        ProductEntry want;
    } cases[] = {
        {"", {}},
        {"    ", {}},
        {"1234567", {ProductEntry::Troquel, "1234567"}},
        {"1234", {ProductEntry::Troquel, "1234"}},
        {"  1234  ", {ProductEntry::Troquel, "1234"}},
        {"7790000000011", {ProductEntry::Barcode, "7790000000011"}},
        {"12345678", {ProductEntry::Barcode, "12345678"}},
        // A letter past the seventh character leaves it a barcode.
        {"12345678A", {ProductEntry::Barcode, "12345678A"}},
        {"AB12", {ProductEntry::Name, "AB12"}},
        {"12A4", {ProductEntry::Name, "12A4"}},
        {"ibu", {ProductEntry::Name, "IBU"}},
        {"123456a", {ProductEntry::Name, "123456A"}},
        {"\xF1"
         "and",
         {ProductEntry::Name,
          "\xD1"
          "AND"}},                                   // ñand -> ÑAND
        {"12\xE9", {ProductEntry::Name, "12\xC9"}},  // an accented vowel is a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyEntry(c.typed), c.want) << "[" << c.typed << "]";
}

// The typed digits are a prefix, not a whole key: "1234" fits both 1234567 and 1234999 and takes
// the lower, while "12349" leaves only the second. A deleted product is not found even by its full
// troquel or barcode.
TEST(CounterSaleEntry, TroquelAndBarcodeFindTheFirstLiveProductBeginningWithThem) {
    CounterSite site;
    table::Table stock = site.open(stock::tables::stock());
    struct Case {
        const char* typed;
        const char* codigo;  // nullptr: not found
    } cases[] = {
        {"1234567", "  10001"},     {"1234999", "  10002"},
        {"1234", "  10001"},  // four digits: the first troquel in key order
        {"12349", "  10002"},       {"5555555", nullptr},  // the product is deleted
        {"9999999", nullptr},       {"7790000000028", "  10002"},
        {"77912345", "D000004"},    {"7790000000035", nullptr},  // deleted
        {"7790000000099", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::uint32_t> found = findProduct(stock, classifyEntry(c.typed));
        // A null codigo means that nothing may be found; the continue keeps the check below from
        // reading an empty optional.
        if (!c.codigo) {
            EXPECT_FALSE(found) << c.typed;
            continue;
        }
        ASSERT_TRUE(found) << c.typed;
        // findProduct gives a record number and productAt reads the product at it, so the two are
        // checked together.
        EXPECT_EQ(productAt(stock, *found).codigo, c.codigo) << c.typed;
    }
    EXPECT_FALSE(findProduct(stock, classifyEntry("IBU")));  // a name goes to the picker
}

// The text is trimmed, then padded or cut to the length of the bounds and compared by bytes. "AB"
// passes because B is above A. "AAA1" fails for customers, where 1 sorts below the fourth A, but
// passes for insurers, who compare just "AAA". A capital from the upper half of the character set,
// such as Ñ, lies above Z and is let in by its first letter.
TEST(CounterSaleTexts, NamePrefixesLieBetweenTheBoundsOrBeginWithAnUpperHalfCapital) {
    struct Case {
        const char* typed;
        bool customer;  // against "AAAA".."ZZZZ"
        bool insurer;   // against "AAA".."ZZZ"
    } cases[] = {
        {"AAAA", true, true},
        {"ZZZZ", true, true},
        {"ABRA", true, true},
        {"AB12", true, true},
        {"AB", true, true},
        {"ZZZZZZ", true, true},  // compared over the bounds' length only
        {"A", false, false},     // "A   " is below "AAAA"
        {"AA1", false, false},
        {"AAA1", false, true},
        {"0001", false, false},
        {"123", false, false},
        {"  OSDE  ", true, true},
        {"abra", false, false},      // lower case sorts after "Z"
        {"\xD1U\xD1", true, true},   // ÑUÑ
        {"\xC9XITO", true, true},    // ÉXITO
        {"\xE9xito", false, false},  // éxito: not a capital
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCustomerNamePrefix(c.typed), c.customer) << "[" << c.typed << "]";
        EXPECT_EQ(isInsurerNamePrefix(c.typed), c.insurer) << "[" << c.typed << "]";
    }
}

TEST(CounterSaleLines, AmountsAreQuantityTimesPriceToTheCent) {
    struct Case {
        std::int64_t quantity, price, amount;  // in cents
    } cases[] = {
        {100, 1000, 1000}, {300, 1000, 3000},
        {33, 1005, 332},  // 3.3165
        {150, 99, 149},   // 1.485, half away from zero
        {-150, 99, -149},  {99999, 99999999, 99998999000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineAmount(cents(c.quantity), cents(c.price)), cents(c.amount))
            << c.quantity << " x " << c.price;
}

// One sale carried through its whole life, each step building on the totals of the one before: two
// lines added, a quantity changed, amounts typed over, a line removed.
TEST(CounterSaleLines, AnAddedLineTakesTheProductAndAQuantityChangeRaisesTheTotals) {
    CounterSite site;
    table::Table stock = site.open(stock::tables::stock());
    Mitemp m;
    // add takes the product as read from the table and gives the new line a quantity of 1.00, so
    // amount and net both start at the price.
    ASSERT_TRUE(m.add(productAt(stock, *findProduct(stock, classifyEntry("1234567")))));
    ASSERT_TRUE(m.add(productAt(stock, *findProduct(stock, classifyEntry("1234999")))));
    ASSERT_EQ(m.size(), 2u);
    // Used only until the rows change; the later checks take a fresh reference to the row.
    const table::RowRef first = m.rows().ref(0);
    EXPECT_EQ(first.text("NOMBRE"), "IBUPIRAC 400 MG COMPRIMID");  // cut to 25
    EXPECT_EQ(first.text("PRESENTA"), "X 10");
    EXPECT_EQ(first.text("LABORATOR"), "PFIZER");
    EXPECT_EQ(first.text("CODIGO"), "  10001");
    EXPECT_EQ(first.number("CANTIDAD"), cents(100));
    EXPECT_EQ(first.number("PRECIO"), cents(1000));
    EXPECT_EQ(first.number("IMPORTE"), cents(1000));
    EXPECT_EQ(first.number("DESCUENTO"), cents(0));
    EXPECT_EQ(first.number("NETO"), cents(1000));
    // 10.00 + 12.34 = 22.34. Subtotal and total are equal as long as no net has been typed.
    EXPECT_EQ(m.totals().subtotal, cents(2234));
    EXPECT_EQ(m.totals().total, cents(2234));

    // The quantity drives the rest of the line: 3.00 x 10.00 makes amount and net 30.00, and the
    // totals become 30.00 + 12.34 = 42.34.
    EXPECT_EQ(m.setQuantity(0, cents(300)), Mitemp::Change::Done);
    EXPECT_EQ(m.rows().ref(0).number("IMPORTE"), cents(3000));
    EXPECT_EQ(m.rows().ref(0).number("NETO"), cents(3000));
    EXPECT_EQ(m.totals().subtotal, cents(4234));  // 20.00 more
    EXPECT_EQ(m.totals().total, cents(4234));

    // A typed net stays as typed and counts in the amount to pay only; the
    // discount subtracts nothing.
    EXPECT_TRUE(m.setTyped(1, "neto", cents(1000)));
    EXPECT_TRUE(m.setTyped(1, "DESCUENTO", cents(500)));
    EXPECT_EQ(m.totals().subtotal, cents(4234));
    EXPECT_EQ(m.totals().total, cents(4000));
    // Two kinds of refusal: the quantity is not a typed column and throws, since it has to go
    // through setQuantity to renew the amounts, while a price too wide for its column returns
    // false.
    EXPECT_THROW(m.setTyped(1, "CANTIDAD", cents(100)), table::TableError);
    EXPECT_FALSE(m.setTyped(1, "PRECIO", cents(100000000000)));  // 1000000000.00

    // The second line moves up to index 0. The subtotal falls to its amount of 12.34, not to the
    // typed net of 10.00.
    m.remove(0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.rows().ref(0).text("CODIGO"), "  10002");
    EXPECT_EQ(m.totals().subtotal, cents(1234));
}

// The highest price used here makes the amount overflow before the quantity does, so the two
// refusals can be told apart.
TEST(CounterSaleLines, AQuantityOrAmountThatDoesNotFitIsRefusedAndTheLineKept) {
    Mitemp m;
    ASSERT_TRUE(m.add({"  10001", "CARO", "X 1", "LAB", cents(99999999)}));  // 999999.99
    // The quantity column has six characters with the point and two decimals, so it runs from
    // -99.99 to 999.99; -100.00 needs seven. A quantity of 999.99 fits, but its amount of
    // 999989990.00 does not. The accepted case comes last because the check after the loop reads
    // the amount it leaves.
    struct Case {
        std::int64_t quantity;  // cents
        Mitemp::Change want;
    } cases[] = {
        {99999, Mitemp::Change::AmountDoesNotFit},     // 999.99 x 999999.99
        {100000, Mitemp::Change::QuantityDoesNotFit},  // 1000.00: the mask takes it, N 6,2 not
        {999999, Mitemp::Change::QuantityDoesNotFit},  // 9999.99
        {-10000, Mitemp::Change::QuantityDoesNotFit},  // -100.00
        {1000, Mitemp::Change::Done},                  // 10.00 x 999999.99 = 9999999.90
    };
    for (const Case& c : cases) {
        // A copy of the whole sale, so that a refusal is held against each column of the line and
        // not only the quantity.
        Mitemp before = m;
        EXPECT_EQ(m.setQuantity(0, cents(c.quantity)), c.want) << c.quantity;
        if (c.want != Mitemp::Change::Done) {
            EXPECT_EQ(m.rows().rows(), before.rows().rows()) << c.quantity;
        }
    }
    EXPECT_EQ(m.rows().ref(0).number("IMPORTE"), cents(999999990));
    // A third decimal is refused, not rounded, when it carries a value: 1.005 would lose its 5,
    // while 1.000 loses nothing and is stored as 1.00.
    EXPECT_EQ(m.setQuantity(0, Decimal(1005, 3)), Mitemp::Change::QuantityDoesNotFit);  // 1.005
    EXPECT_EQ(m.setQuantity(0, Decimal(1000, 3)), Mitemp::Change::Done);                // 1.000
    EXPECT_EQ(m.rows().ref(0).number("CANTIDAD"), cents(100));
}

// Codes are compared whole after padding, so "7" finds "7 ", but "0" does not find "01" and "000"
// does not find "0001". Deleted rows count as absent.
TEST(CounterSaleTables, SellersAndCustomersAreFoundByTheirWholeLiveCode) {
    CounterSite site;
    table::Table vende = site.open(shell::tables::vende());
    table::Table cliente = site.open(accounts::tables::cliente());
    ASSERT_TRUE(findSeller(vende, "01"));
    EXPECT_EQ(findSeller(vende, "01")->vennom, "GOMEZ MARIA");
    EXPECT_EQ(findSeller(vende, "7")->vennom, "PEREZ JUAN");  // "7" is "7 "
    EXPECT_FALSE(findSeller(vende, "0"));
    EXPECT_FALSE(findSeller(vende, "02"));  // deleted
    EXPECT_FALSE(findSeller(vende, "99"));

    ASSERT_TRUE(findCustomer(cliente, "0002"));
    EXPECT_EQ(findCustomer(cliente, "0002")->clinom, "ABRIL ANA");
    EXPECT_FALSE(findCustomer(cliente, "000"));
    EXPECT_FALSE(findCustomer(cliente, "0003"));  // deleted
    EXPECT_FALSE(findCustomer(cliente, "9999"));
}

// The search is by the beginning of the name, and the rows come back in name order with the
// customer's two sums added up in TOTAL.
TEST(CounterSaleTables, CustomerRowsBeginWithThePrefixInNameOrderWithTheirSums) {
    CounterSite site;
    table::Table cliente = site.open(accounts::tables::cliente());
    table::Result ab = customerRows(cliente, "AB");
    ASSERT_EQ(ab.rowCount(), 2u);  // ABEL BORRADO is deleted
    EXPECT_EQ(ab.ref(0).text("CLINOM"), "ABRAHAM JOSE");
    EXPECT_EQ(ab.ref(1).text("CLINOM"), "ABRIL ANA");
    EXPECT_EQ(ab.ref(0).text("CLICOD"), "0001");
    EXPECT_EQ(ab.ref(0).text("CLIDOM"), "SAN MARTIN 100");
    EXPECT_EQ(ab.ref(0).number("CLIENE"), cents(10050));
    EXPECT_EQ(ab.ref(0).number("TOTAL"), cents(7525));  // 100.50 - 25.25
    EXPECT_EQ(ab.ref(0).number("CLILIM"), cents(150000));
    EXPECT_EQ(ab.ref(0).text("CLIAUT1"), "HIJA");
    EXPECT_EQ(ab.ref(0).text("CLIEST2"), "B");

    // The Ñ is matched by its stored byte. No split literal is needed here, as U is not a hex
    // digit.
    table::Result enie = customerRows(cliente, "\xD1U");
    ASSERT_EQ(enie.rowCount(), 1u);
    EXPECT_EQ(enie.ref(0).text("CLICOD"), "0004");
    // "ABRAZO" sorts between ABRAHAM and ABRIL, so a search that lands on the next name in order
    // must still reject it.
    EXPECT_EQ(customerRows(cliente, "ABRAZO").rowCount(), 0u);
}

// The last argument chooses the key: false searches by the beginning of the name, true by the
// whole code.
TEST(CounterSaleTables, InsurersAreListedByCodeOrNameAndTheirResultsTaken) {
    CounterSite site;
    table::Table mutual = site.open(accounts::tables::mutual());
    table::Result byName = insurerRows(mutual, "OSP", false);
    ASSERT_EQ(byName.rowCount(), 2u);
    EXPECT_EQ(byName.ref(0).text("NOMMUT"), "OSPAC");
    // An insurer with a status set is still listed; the status is handed over with the results,
    // not used to hide the row.
    EXPECT_EQ(byName.ref(1).text("NOMMUT"), "OSPRERA SUSPENDIDA");
    EXPECT_EQ(insurerRows(mutual, "OSB", false).rowCount(), 0u);  // deleted

    table::Result one = insurerRows(mutual, "1", true);
    ASSERT_EQ(one.rowCount(), 1u);  // "1", without "100"
    EXPECT_EQ(one.ref(0).text("NOMMUT"), "OSDE");
    table::Result byCode = insurerRows(mutual, "100", true);
    ASSERT_EQ(byCode.rowCount(), 1u);
    EXPECT_EQ(byCode.ref(0).text("CODMUT"), "100");
    EXPECT_EQ(byCode.ref(0).text("FORMUT"), "M");

    // Blanks around the typed code are dropped before the lookup.
    std::optional<InsurerResults> osde = findInsurerResults(mutual, " 1 ");
    ASSERT_TRUE(osde);
    EXPECT_EQ(osde->wcodmut, "1");
    EXPECT_EQ(osde->wnommut, "OSDE");
    EXPECT_EQ(osde->west_mut1, "");
    EXPECT_EQ(osde->wcose1, "S");
    EXPECT_EQ(findInsurerResults(mutual, "200")->west_mut1, "S");
    EXPECT_FALSE(findInsurerResults(mutual, "300"));  // deleted
    // "10" is the beginning of "100" and a longer form of "1", and must match neither.
    EXPECT_FALSE(findInsurerResults(mutual, "10"));
    // The blank results have the full width of their fields instead of being empty texts; only the
    // lengths are checked.
    const InsurerResults blank = InsurerResults::blank();
    EXPECT_EQ(blank.wcodmut.size(), 3u);
    EXPECT_EQ(blank.wnommut.size(), 30u);
    EXPECT_EQ(blank.wforma1.size(), 2u);
}

// A plan belongs to an insurer when the first three characters of its key equal the padded code,
// so "1  " does not take in "100". The row of class COS has the same key as the first plan and is
// kept out by its class.
TEST(CounterSaleTables, PlansAreTheInsurersOwnWithTheirFourResults) {
    CounterSite site;
    table::Table tablam = site.open(accounts::tables::tablam());
    table::Result osde = planRows(tablam, "1");
    // "1" is "1  ": the plans of "100" are not its own, nor a row of another class.
    ASSERT_EQ(osde.rowCount(), 2u);
    EXPECT_EQ(osde.ref(0).text("TABREN"), "1  001");
    // VIST and PORC both come from TABDAT: the name without its padding, and the percentage text "
    // 50.00" turned into the number 50.00.
    EXPECT_EQ(osde.ref(0).text("VIST"), "PLAN 210 OSDE");
    EXPECT_EQ(osde.ref(0).number("PORC"), cents(5000));
    EXPECT_EQ(osde.ref(0).number("TABPOR"), cents(1000));
    EXPECT_EQ(osde.ref(0).number("TABPOR1"), cents(500));
    EXPECT_EQ(osde.ref(1).number("PORC"), cents(10000));
    // The fixture fills both columns in each plan row, so their absence means that the result
    // leaves them out, not that they were blank.
    EXPECT_EQ(osde.findColumn("PASSWORD"), -1);
    EXPECT_EQ(osde.findColumn("USUARIOS"), -1);

    table::Result ospac = planRows(tablam, "100");
    ASSERT_EQ(ospac.rowCount(), 1u);
    EXPECT_EQ(ospac.ref(0).text("VIST"), "OSPAC GENERAL");
    // An insurer without plans gives an empty result and no error.
    EXPECT_EQ(planRows(tablam, "999").rowCount(), 0u);
}

// Compares the bytes of both folders around a round of lookups, covering the index files as well
// as the tables.
TEST(CounterSaleTables, ReadingLeavesEveryFileAsItWas) {
    CounterSite site;
    const auto before = site.snapshot();
    {
        // The inner block closes the five tables before the second snapshot, so anything written
        // on closing would show up too.
        table::Table stock = site.open(stock::tables::stock());
        table::Table vende = site.open(shell::tables::vende());
        table::Table cliente = site.open(accounts::tables::cliente());
        table::Table mutual = site.open(accounts::tables::mutual());
        table::Table tablam = site.open(accounts::tables::tablam());
        findProduct(stock, classifyEntry("1234"));
        findProduct(stock, classifyEntry("7790000000028"));
        findSeller(vende, "01");
        customerRows(cliente, "A");
        findCustomer(cliente, "0001");
        insurerRows(mutual, "O", false);
        findInsurerResults(mutual, "100");
        planRows(tablam, "100");
    }
    EXPECT_EQ(site.snapshot(), before);
}

}  // namespace
}  // namespace korvex::invoicing::counter_sale
