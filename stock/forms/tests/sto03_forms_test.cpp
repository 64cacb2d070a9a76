// frm_sto03p and frm_sto03s on screen (offscreen): "Lab.Desde" is needed,
// the laboratories come from sel_laboratorio, the stock switch leaves out
// products without closed packs, and an empty range says "Informe Sin
// Resultados".
#include "stock/forms/frm_sto03.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/forms/korvex_bar.h"
#include "stock/forms/sel_laboratorio.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;
using testing::StockSite;

struct LabSite : StockSite {
    LabSite() {
        table::Table::create(data / "LABOR.DBF", tables::labor());
        table::Table labor = table::Table::open(data / "LABOR.DBF", tables::labor());
        for (auto [code, name] : {std::pair{"001", "ABBOTT"}, std::pair{"002", "BAYER"}}) {
            table::Record r = labor.blankRecord();
            r.setString("CODLAB", code);
            r.setString("NOMLAB", name);
            labor.append(r);
        }
        add({"      1", "001", "ASPIRINA", "F", 2, 0});
        add({"      2", "001", "BETA", "F", 0, 5});
        add({"      3", "002", "CAFE", "F", 1, 0});
    }
};

// Chooses the laboratory on row `row` of sel_laboratorio's first page.
void chooseInPicker(int row) {
    QTimer::singleShot(0, [row] {
        auto* picker = qobject_cast<sel_laboratorio*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->grid(0)->setCurrentRow(row);
        picker->seleccionar(0)->click();
    });
}

TEST(frm_sto03p, AnEmptyLabDesdeStopsTheRun) {
    LabSite site;
    frm_sto03p form;
    form.bar()->Command2()->click();
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "Debe seleccionar Lab.Desde");
    EXPECT_EQ(site.ui.shown()[0].title, "Mensajes del Zep");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

TEST(frm_sto03s, OnlyLabDesdeListsFromItOnAndTheSwitchLeavesOutLooseOnly) {
    LabSite site;
    frm_sto03s form;
    EXPECT_EQ(form.conStock()->text(), "T");
    chooseInPicker(0);  // ABBOTT
    form.chooseLaboratory(0);
    EXPECT_EQ(form.labDesde()->text(), "001");
    form.bar()->Command2()->click();
    EXPECT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
    ASSERT_TRUE(form.lastRun());
    EXPECT_EQ(form.lastRun()->count, 3u);
    QTest::mouseClick(form.conStock(), Qt::LeftButton);
    EXPECT_EQ(form.conStock()->text(), "S");
    form.bar()->Command2()->click();
    EXPECT_EQ(form.lastRun()->count, 2u);  // BETA has loose units only
}

TEST(frm_sto03p, ARangeWithNothingSaysInformeSinResultados) {
    LabSite site;
    frm_sto03p form;
    chooseInPicker(1);  // BAYER as Desde
    form.chooseLaboratory(0);
    chooseInPicker(0);  // ABBOTT as Hasta: the start lies above the end
    form.chooseLaboratory(1);
    form.bar()->Command2()->click();
    ASSERT_FALSE(site.messages().empty());
    EXPECT_EQ(site.messages().back(), "Informe Sin Resultados");
    EXPECT_EQ(site.ui.shown().back().title, "Mensaje del Sistema Zep");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

// The first page of the stock list whole: the range in the header, a header
// and a subtotal per laboratory (001: 2 + 0 packs, 0 + 5 loose; 002: 1 pack),
// the totals 3 packs and 5 loose units.
TEST(frm_sto03s, FirstPageOfTheStockList) {
    LabSite site;
    frm_sto03s form;
    chooseInPicker(0);
    form.chooseLaboratory(0);
    chooseInPicker(1);
    form.chooseLaboratory(1);
    form.bar()->Command2()->click();
    ASSERT_TRUE(form.lastRun());
    std::string page;
    for (const auto& line : form.lastRun()->document.pages.at(0).lines)
        page += line.text + "\n";
    EXPECT_EQ(page, korvex::testing::readFile(std::filesystem::path(KORVEX_TEST_SOURCE_DIR) /
                                              "tests" / "fixtures" /
                                              "frm_sto03s_first_page_of_the_stock_list.txt"));
}

}  // namespace
}  // namespace korvex::stock::forms
