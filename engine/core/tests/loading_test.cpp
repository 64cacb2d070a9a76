// Loading pending pre-sales of the fixture site into the loaded pre-sale and
// MIMOVIM4.
#include <gtest/gtest.h>

#include "engine/core/loader.h"
#include "engine/core/tables.h"
#include "engine_site.h"

namespace korvex::engine {
namespace {

using namespace korvex::engine::testing;
using presale::PresaleSpec;
using table::Decimal;
using table::Table;

// googletest builds a new fixture for each test, so the site, the recorders and the erase count
// start afresh. This is why two tests can both use pre-sale 113.
class Loading : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = *readSettings(site.mapper());
        createWorkTable(site.mapper());
    }
    // preventa + visualiza without the dispatch; nullopt when not found.
    std::optional<LoadedPresale> load(std::int64_t number) {
        // Each call has its own loader, so anything carried from one load to the next within a
        // test must have come through the site's tables.
        PresaleLoader loader(site.mapper(), settings, ui, log);
        auto p = loader.findHeader(number, {kToday});
        // The callback stands where the engine would erase the trigger; here it only counts, so
        // erased shows whether and how often the loader asked for it.
        if (p)
            loader.loadRest(*p, [this] { ++erased; });
        return p;
    }
    struct WorkRow {
        int movren, movcant;
        std::string nombre, movvend, movcli;
    };
    // Reads the work table back in file order, so the tests see the order of the lines as well as
    // their content. NOMBRE is trimmed because the field comes back padded.
    std::vector<WorkRow> workRows() {
        std::vector<WorkRow> v;
        Table t = Table::open(site.engineFile(kWorkTable));
        for (bool on = t.first(); on; on = t.next())
            v.push_back({static_cast<int>(t.getDecimal("MOVREN").toInt64()),
                         static_cast<int>(t.getDecimal("MOVCANT").toInt64()),
                         std::string(table::trimRight(t.getString("NOMBRE"))),
                         t.getString("MOVVEND"), t.getString("MOVCLI")});
        return v;
    }
    // Gives the pre-sale the site's own point digit, whatever the preset was called with. A
    // pre-sale meant for another point must not pass through here.
    PresaleSpec wanted(PresaleSpec s) {
        s.pointDigit = site.pprevta();
        return s;
    }

    EngineSite site;
    EngineSettings settings;
    RecordingUi ui;
    RecordingLog log;
    int erased = 0;
};

// Four lines that differ in two places: the second is 3 loose units, and the last has seller 02
// where the others have 01. The first shows how the quantity is taken over, the second which line
// gives the pre-sale its seller.
TEST_F(Loading, LinesIntoWorkTableWithLooseUnitsAndTheLastLinesCodes) {
    PresaleSpec s = wanted(presale::walkIn(100, 0));
    s.customer = presale::customers::kExempt;
    s.lines.clear();
    for (int i = 0; i < 4; ++i) {
        presale::Line l;
        l.product = presale::products::kDrug;
        l.quantity = i == 1 ? 3 : 1;
        l.loose = i == 1;
        l.seller = i == 3 ? "02" : "01";
        s.lines.push_back(l);
    }
    site.write(s);

    auto p = load(100);
    ASSERT_TRUE(p);
    auto rows = workRows();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].movren, i + 1);
    EXPECT_EQ(rows[1].movcant, 3);  // loose units: movfra
    EXPECT_EQ(rows[0].nombre, "AMOXICILINA 500");
    EXPECT_EQ(p->lineCount, 4);
    // Sellers 01, 01, 01, 02 give 02: the last line decides, and the seller's name is looked up
    // from that code.
    EXPECT_EQ(p->wmovvend, "02");
    EXPECT_EQ(p->wvencod, "02");
    EXPECT_EQ(table::trimRight(p->wvennom), "LOPEZ PEDRO");
    EXPECT_EQ(p->cdcl, presale::customers::kExempt);
    EXPECT_EQ(p->wcliiva, 3);
    EXPECT_EQ(p->fef, kToday);
    EXPECT_TRUE(ui.told.empty());
    EXPECT_TRUE(log.rows.empty());
}

TEST_F(Loading, LinesWithoutLineOneOrWithGapsAreAllTaken) {
    PresaleSpec s = wanted(presale::walkIn(101, 0));
    s.lines[0].lineNumber = 2;
    s.lines[1].lineNumber = 5;
    site.write(s);

    auto p = load(101);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->rows.lines.size(), 2u);
    EXPECT_EQ(p->rows.lines[0].movren, 2);
    EXPECT_EQ(p->rows.lines[1].movren, 5);
    EXPECT_EQ(workRows().size(), 2u);
    EXPECT_EQ(p->wmovvend, "02");  // the seller of the last line read
}

TEST_F(Loading, AnotherPointsPresaleWithTheSameNumberIsNotMerged) {
    // Same number and same day, so only the point tells the two pre-sales apart. It is written
    // directly because wanted() would overwrite its point digit.
    PresaleSpec other = presale::onAccount(102, site.pprevta() + 1);
    other.date = kToday;
    presale::writePresale(site.site(), other);
    site.write(wanted(presale::walkIn(102, 0)));

    auto p = load(102);
    ASSERT_TRUE(p);
    // The point digit padded to four places: with the default pprevta of 1 this is "0001".
    EXPECT_EQ(p->wdiaptem, "000" + std::to_string(site.pprevta()));
    EXPECT_EQ(workRows().size(), 2u);  // the walk-in's two lines, none of the other's three
    EXPECT_FALSE(p->hasCustomer());
    EXPECT_TRUE(p->rows.insurers.empty());
}

TEST_F(Loading, InsurerAndCoInsurerWithTheirPlans) {
    PresaleSpec s = wanted(presale::insured(103, 0, true));
    // Plan codes as the plan rows' keys hold them after the insurer code.
    s.insurers[0].plan = "00A";
    s.insurers[1].plan = "00B";
    site.write(s);

    auto p = load(103);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cdmu, "001");
    EXPECT_EQ(table::trimRight(p->nommut), "OBRA SOCIAL PROV.");
    EXPECT_EQ(p->forma1, "M");
    EXPECT_EQ(table::trimRight(p->vist), "PLAN GENERAL");
    // Decimal takes the digits and then the number of decimals, so this is 40, and the next line's
    // Decimal(120000, 2) is 1200.00.
    EXPECT_EQ(p->porc, Decimal(40, 0));
    EXPECT_EQ(p->wvmtos, Decimal(120000, 2));
    EXPECT_EQ(p->cdmu2, "002");
    EXPECT_EQ(table::trimRight(p->nommut2), "MUTUAL DOCENTE");
    EXPECT_EQ(table::trimRight(p->vist2), "COSEGURO DOCENTE");
    EXPECT_EQ(p->porc2, Decimal(10, 0));
    // The first insurer's plan asks for one document; the co-insurer's plan
    // (none) must not take that away.
    EXPECT_EQ(p->placopi, 1);
    EXPECT_EQ(p->rows.insurers.size(), 2u);
    EXPECT_TRUE(ui.told.empty());
}

// A search that accepts a key by its beginning would stop at "00A" when asked for "00". The loader
// has to compare the whole code, leave the plan's fields blank and log the miss, while the insurer
// itself stays.
TEST_F(Loading, PlanFoundOnlyByItsExactCode) {
    PresaleSpec s = wanted(presale::insured(104, 0, false));
    s.insurers[0].plan = "00";  // a prefix of plan "00A"
    site.write(s);

    auto p = load(104);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cdmu, "001");
    EXPECT_EQ(table::trimRight(p->vist), "");
    EXPECT_EQ(p->placopi, 0);
    // Printed without its plan, but not without a trace.
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].number, kErrPlanNotFound);
    EXPECT_EQ(log.rows[0].message,
              "PLAN \"00\" DE LA OBRA SOCIAL 001 NO ENCONTRADO EN TABLAM (preventa 104): se "
              "imprime sin plan");
}

TEST_F(Loading, InsurerNotInMutualIsNone) {
    PresaleSpec s = wanted(presale::insured(105, 0, false));
    site.write(s);
    {
        // Renames the insurer in the row already written, to a code that MUTUAL does not hold. The
        // block ends the table's life before load() opens the same file.
        Table t = Table::open(site.data("VTAMUT"), invoicing::tables::vtamut());
        ASSERT_TRUE(t.first());
        t.setString("VMMUT", "777");
    }
    auto p = load(105);
    ASSERT_TRUE(p);
    // "999" is the code for no insurer, the same as for a pre-sale without insurer rows.
    EXPECT_EQ(p->cdmu, "999");
    EXPECT_EQ(p->cdmu2, "999");
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"NO EXISTE ESA MUTUAL"});
}

TEST_F(Loading, CoInsurerNotInMutualIsNoneAndPaysNothing) {
    PresaleSpec s = wanted(presale::insured(113, 0, true));
    s.insurers[0].plan = "00A";
    site.write(s);
    {
        Table t = Table::open(site.data("VTAMUT"), invoicing::tables::vtamut());
        // The first row belongs to the main insurer; one step further is the co-insurer's, the
        // only one to be changed.
        ASSERT_TRUE(t.first());
        ASSERT_TRUE(t.next());
        t.setString("VMMUT", "777");
    }
    auto p = load(113);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cdmu, "001");
    // The main insurer's 1200.00 is untouched by the co-insurer's failure.
    EXPECT_EQ(p->wvmtos, Decimal(120000, 2));
    EXPECT_EQ(p->cdmu2, "999");
    // Its 300.00 must not come off the affiliate's payment.
    EXPECT_TRUE(p->wvmtos2.isZero());
    EXPECT_EQ(p->rows.insurers.size(), 2u);  // both rows are still re-keyed
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"NO EXISTE ESA MUTUAL"});
}

TEST_F(Loading, WithoutInsurerRowsNoInsurer) {
    site.write(wanted(presale::walkIn(106, 0)));
    auto p = load(106);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cdmu, "999");
    EXPECT_EQ(p->cdmu2, "999");
    // Two blanks, not an empty text, stand for a sale without a card.
    EXPECT_EQ(p->wcodtar, "  ");
}

TEST_F(Loading, CustomerUnknownOrBlankIsNoCustomer) {
    site.write(wanted(presale::onAccount(107, 0)));
    {
        Table t = Table::open(site.data("MOVIM"), invoicing::tables::movim());
        // Changes every line, since the customer code is taken from the lines and a single one
        // left as it was could still supply the old customer.
        for (bool on = t.first(); on; on = t.next())
            t.setString("MOVCLI", "9999");
    }
    auto p = load(107);
    ASSERT_TRUE(p);
    // No customer is one blank in cdcl, while the name stays empty; the comparison is exact, so
    // the two are not interchangeable.
    EXPECT_EQ(p->cdcl, " ");
    EXPECT_FALSE(p->hasCustomer());
    EXPECT_EQ(p->wcliiva, 0);
    EXPECT_EQ(p->wclinom, "");
}

TEST_F(Loading, CardAndTypedBuyer) {
    site.write(wanted(presale::cardSale(108, 0)));
    auto p = load(108);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wcodtar, "01");
    EXPECT_TRUE(p->rows.card.has_value());
    EXPECT_EQ(table::trimRight(p->nomb), "GOMEZ ANA");
    EXPECT_EQ(table::trimRight(p->domi), "SAN MARTIN 123");
}

TEST_F(Loading, StaleTypedBuyerRowOfAnEarlierPresaleGivesWayToTheNewest) {
    // An earlier pre-sale of the same number left its typed buyer behind.
    PresaleSpec old = wanted(presale::cardSale(109, 0));
    old.typedBuyer = std::make_pair(std::string("VIEJO COMPRADOR"), std::string("OTRA CALLE 1"));
    // Both pre-sales have number 109 and the same point, so only the date separates them. Choosing
    // the typed buyer by number alone could bring back VIEJO COMPRADOR.
    old.date = "20261201";
    presale::writePresale(site.site(), old);
    site.write(wanted(presale::cardSale(109, 0)));

    auto p = load(109);
    ASSERT_TRUE(p);
    EXPECT_EQ(table::trimRight(p->nomb), "GOMEZ ANA");
    EXPECT_EQ(table::trimRight(p->domi), "SAN MARTIN 123");
}

// The first pre-sale fills as much as it can (both insurers with plans, a card, a typed buyer) and
// the second as little as possible, so any value left over shows up in the second result.
TEST_F(Loading, ASecondLoadingLeavesNothingOfTheFirst) {
    PresaleSpec first = wanted(presale::insured(110, 0, true));
    first.insurers[0].plan = "00A";
    first.insurers[1].plan = "00B";
    first.card = presale::CardPayment{presale::kCard, Decimal(100, 0)};
    first.typedBuyer = std::make_pair(std::string("GOMEZ ANA"), std::string("SAN MARTIN 123"));
    site.write(first);
    PresaleSpec second = wanted(presale::walkIn(111, 0));
    // Leaves one of the walk-in's two lines, so a work table that was not emptied would show more
    // than one row.
    second.lines.pop_back();
    second.lines[0].seller = "77";  // not in VENDE
    site.write(second);

    ASSERT_TRUE(load(110));
    auto p = load(111);
    ASSERT_TRUE(p);
    EXPECT_EQ(workRows().size(), 1u);
    // An unknown seller leaves the code blank too, not just the name.
    EXPECT_EQ(p->wvencod, "");
    EXPECT_EQ(p->wvennom, "");
    EXPECT_EQ(p->cdcl, " ");
    EXPECT_EQ(p->wclitrab, "");
    EXPECT_EQ(p->wclicuit, "");
    EXPECT_EQ(p->cdmu, "999");
    EXPECT_EQ(p->vist, "");
    EXPECT_EQ(p->porc, Decimal());
    EXPECT_EQ(p->placopi, 0);
    EXPECT_EQ(p->cdmu2, "999");
    EXPECT_EQ(p->nombre1, "");
    EXPECT_EQ(p->wcodtar, "  ");
    EXPECT_EQ(p->nomb, " ");
    EXPECT_TRUE(p->rows.insurers.empty());
    EXPECT_FALSE(p->rows.card);
}

// The header keeps today's date and is found by it, but the lines are moved to the day before.
// loadRest() takes the date from the lines, looks for the header again under 20261225 and misses
// it.
TEST_F(Loading, HeaderNotFoundAgainUnderTheLinesDate) {
    site.write(wanted(presale::walkIn(112, 0)));
    {
        Table t = Table::open(site.data("MOVIM"), invoicing::tables::movim());
        for (bool on = t.first(); on; on = t.next())
            t.setDate("MOVFEC", "20261225");
    }
    auto p = load(112);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fef, "20261225");
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<leodiario>)"});
    // The miss is told and the trigger given up, yet the loading is not broken off.
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(p->lineCount, 2);  // the loading went on
}

TEST_F(Loading, AFaultingLookupStopsTheLoadingNamingItsStep) {
    PresaleSpec s = wanted(presale::cardSale(113, 0));
    site.write(s);
    // Without the card table the lookup for this card sale throws. The header search does not
    // depend on it, so findHeader() still succeeds and the fault falls inside loadRest().
    std::filesystem::remove(site.data("TARJETAS"));

    PresaleLoader loader(site.mapper(), settings, ui, log);
    auto p = loader.findHeader(113, {kToday});
    ASSERT_TRUE(p);
    EXPECT_THROW(loader.loadRest(*p, [this] { ++erased; }), std::exception);
    // Checked for null first, because building a std::string from a null pointer is undefined.
    ASSERT_NE(loader.faultedStep(), nullptr);
    EXPECT_EQ(std::string(loader.faultedStep()), "rudizadacalT.veotarjetas");
    EXPECT_TRUE(log.rows.empty());  // the cycle logs it, once
}

// Joins the header miss, which by itself leads to one erase, with a later fault. The erase must
// therefore wait until the remaining steps are through; asked for at the moment of the miss, it
// would lose the trigger of a pre-sale that was never fully loaded.
TEST_F(Loading, AFaultAfterTheHeaderNotFoundAgainKeepsTheTrigger) {
    site.write(wanted(presale::cardSale(114, 0)));
    {
        Table t = Table::open(site.data("MOVIM"), invoicing::tables::movim());
        for (bool on = t.first(); on; on = t.next())
            t.setDate("MOVFEC", "20261225");
    }
    PresaleLoader loader(site.mapper(), settings, ui, log);
    auto p = loader.findHeader(114, {kToday});
    ASSERT_TRUE(p);
    // Held exclusively until the test ends, so the loader cannot open VENTAR. It is taken only
    // after findHeader(), to place the fault in loadRest().
    Table held = Table::open(site.data("VENTAR"), table::OpenMode::Exclusive);
    EXPECT_THROW(loader.loadRest(*p, [this] { ++erased; }), std::exception);
    EXPECT_EQ(erased, 0);
}

// Leading blanks are skipped and reading stops at the first character that cannot belong to a
// number, so "37.5abc" gives 37.5, written here as 375 with one decimal. Text without a number
// gives zero, and a minus sign counts, unlike in parseTriggerNumber.
TEST(LeadingNumber, AsTheLegacyValReadsIt) {
    EXPECT_EQ(leadingNumber("  40.00"), Decimal(40, 0));
    EXPECT_EQ(leadingNumber("37.5abc"), Decimal(375, 1));
    EXPECT_EQ(leadingNumber("abc"), Decimal());
    EXPECT_EQ(leadingNumber(""), Decimal());
    EXPECT_EQ(leadingNumber("-3"), Decimal(-3, 0));
}

}  // namespace
}  // namespace korvex::engine
