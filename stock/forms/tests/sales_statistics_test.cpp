// frm_vtavende and frm_labvendido on screen (offscreen): presets, the
// laboratory picked once as "code-name" in name order, the work tables, the
// previewed page, and each empty result's message.
#include "stock/forms/sales_statistics.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/korvex_bar.h"
#include "shell/core/tables.h"
#include "stock/forms/tests/stock_site.h"
#include "tests/support/golden.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;

// Gives the current day as yyyyMMdd text, the form in which line() passes MOVFEC to setDate and in
// which the form's date is compared. Sales rows have to carry the day of the run because the
// form's starting date is expected to be today.
std::string today() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// Adds sales, sellers and laboratories to the base site. The base constructor has already made the
// folders and STOCK, so this one can create its tables in data and call add() at once.
struct SalesSite : testing::StockSite {
    SalesSite() {
        table::Table::create(data / "MOVIM.DBF", invoicing::tables::movim());
        table::Table::create(data / "VENDE.DBF", shell::tables::vende());
        table::Table::create(data / "LABOR.DBF", tables::labor());
        // The last four values are stoact, stofra, unidades and precioCents: three closed packs,
        // no loose units, ten units per pack, price 10.00.
        add({"      1", "001", "ASPIRINA", "F", 3, 0, 10, 1000});
        add({"      2", "002", "BETA", "F", 1, 0, 10, 500});
        table::Table labor = table::Table::open(data / "LABOR.DBF", tables::labor());
        // ZETA is appended before ABBOTT on purpose: file order is then the reverse of name order,
        // and the pick list test can tell a sorted list from an unsorted one.
        for (auto [code, name] : {std::pair{"002", "ZETA"}, std::pair{"001", "ABBOTT"}}) {
            table::Record r = labor.blankRecord();
            r.setString("CODLAB", code);
            r.setString("NOMLAB", name);
            labor.append(r);
        }
        table::Table vende = table::Table::open(data / "VENDE.DBF", shell::tables::vende());
        table::Record v = vende.blankRecord();
        v.setString("VENCOD", "01");
        v.setString("VENNOM", "JUAN");
        vende.append(v);
        // These four lines serve both tests. By seller, 2, 1 and 4 belong to the known seller 01,
        // giving three work rows. By laboratory 001, the lines of product 1 add up to 2 + 1 = 3
        // units.
        line("      1", today(), "01", 2, " ");
        line("      1", today(), "01", 1, "A");  // cancelled: counts
        line("      2", today(), "01", 4, " ");
        // Seller 05 lies inside the preset range 01 to 99, so the range cannot be what keeps this
        // line out.
        line("      2", today(), "05", 9, " ");  // seller not in VENDE
    }
    // Appends one sale to MOVIM. The code needs the same leading blanks as CODIGO in STOCK, since
    // the product is known by that seven-character text.
    void line(const char* code, const std::string& fec, const char* vend, std::int64_t can,
              const char* est) {
        table::Table t = table::Table::open(data / "MOVIM.DBF", invoicing::tables::movim());
        table::Record r = t.blankRecord();
        r.setString("MOVART", code);
        r.setDate("MOVFEC", fec);
        r.setString("MOVVEND", vend);
        r.setInt("MOVCAN", can);
        r.setString("MOVEST", est);
        t.append(r);
    }
    std::uint32_t workRows(const char* name) {
        table::Table t = table::Table::open(work / (std::string(name) + ".dbf"));
        return t.recCount();
    }
};

TEST(frm_vtavende, TodaysLinesOfKnownSellersAndNothingForAnotherRange) {
    SalesSite site;
    // The pointer owns the form for the whole test. The cast below is unchecked, so the factory
    // has to return a ListingForm.
    std::unique_ptr<QWidget> w(open_frm_vtavende());
    auto* form = static_cast<korvex::forms::ListingForm*>(w.get());
    EXPECT_EQ(form->windowTitle(), "Estadistica Ventas p/Vendedor");
    EXPECT_EQ(form->input("vended")->text(), "01");
    EXPECT_EQ(form->input("vendeh")->text(), "99");
    EXPECT_EQ(form->input("labd")->text(), "001");
    EXPECT_EQ(form->input("labh")->text(), "999");
    EXPECT_EQ(form->date("fed")->date().yyyymmdd, today());
    form->bar()->Command2()->click();
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
    EXPECT_EQ(site.workRows("TVTAVEND"), 3u);

    // The range becomes 50 to 99, which holds neither 01 nor 05. The work table must drop from
    // three rows to none, so rows of the first run may not linger, and the single message shows
    // that the first run gave none.
    form->input("vended")->setText("50");
    form->bar()->Command2()->click();
    EXPECT_EQ(site.workRows("TVTAVEND"), 0u);
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "Sin Datos para Analizar");
    EXPECT_EQ(site.ui.shown().back().title, "Mensajes del Sistema");
}

TEST(frm_labvendido, OneLaboratoryPickedOnceAndItsSales) {
    SalesSite site;
    frm_labvendido form;
    form.bar()->Command2()->click();  // no laboratory yet
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "sin datos para listar");
    EXPECT_EQ(site.ui.shown().back().title, "");

    // The answer is scripted before the click that asks for it; index 0 is the first entry in name
    // order, ABBOTT.
    site.ui.pick(0);
    form.buscar()->click();
    const auto lists = site.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].entries, (QStringList{"001-ABBOTT", "002-ZETA"}));
    EXPECT_EQ(form.codigo()->text(), "001");
    form.buscar()->click();  // chosen: nothing changes
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList).size(), 1u);

    form.bar()->Command2()->click();
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
    // Two sales of ASPIRINA make one row: the work table holds a row per product, not per sale,
    // and nreg carries the same count.
    EXPECT_EQ(site.workRows("tmplab"), 1u);
    EXPECT_EQ(korvex::forms::publicVariables().get("nreg").asNumber().units, 1);
    std::string page;
    for (const auto& l : site.ui.shown().back().document.pages.at(0).lines)
        page += l.text + "\n";
    EXPECT_NE(page.find("ABBOTT"), std::string::npos) << page;
    EXPECT_NE(page.find("TOTAL (1 productos)"), std::string::npos) << page;
    EXPECT_NE(page.find("      3"), std::string::npos) << page;  // 2 + 1 cancelled
}

}  // namespace
}  // namespace korvex::stock::forms
