// frm_estlinea on screen (offscreen): no list yet says "Sin Datos para
// Listar"; leaving "Producto" builds tlinea and opens the mark list, whose
// double click marks a row; the print sums the marked row's sales from the
// MOVIM of the map's item-1 folder and previews it alone.
#include "stock/forms/frm_estlinea.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/korvex_bar.h"
#include "shell/core/data_folder_map.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;

// Drives frm_estlinea through one whole run against a scratch data folder. The fixture maps item 1
// to a folder path, then stores two ABB products and three MOVIM lines on one date. The test first
// prints with no list, then builds the list from a typed letter, marks one product in the modal
// mark list, sets the period and prints. What is marked there decides which sales reach the page,
// so the list has to be built before the second print.
struct LineSite : testing::StockSite {
    LineSite() {
        table::Table::create(dir.path() / "c" / "korvex" / "data" / "MAPPATH.DBF",
                             shell::tables::mappath());
        table::Table map =
            table::Table::open(shell::dataFolderMapFile(os::paths()), shell::tables::mappath());
        table::Record m = map.blankRecord();
        m.setInt("ITEM", 1);
        m.setString("PATH", "\\oldsys\\prg\\dbf");
        map.append(m);
        table::Table::create(data / "MOVIM.DBF", invoicing::tables::movim());
        add({"      1", "ABB", "ASPIRINA", "F", 3, 0, 10, 1000});
        add({"      2", "ABB", "BETA", "F", 1, 0, 10, 500});
        table::Table t = table::Table::open(data / "MOVIM.DBF", invoicing::tables::movim());
        // BETA sells 2 and then 1 with 4 loose, so its MOVCAN adds up to 3. ASPIRINA's 5 is there
        // to show up if an unmarked product were printed.
        for (auto [code, can, fra] : {std::tuple{"      2", 2, 0}, std::tuple{"      2", 1, 4},
                                      std::tuple{"      1", 5, 0}}) {
            table::Record r = t.blankRecord();
            r.setString("MOVART", code);
            r.setDate("MOVFEC", "20261210");
            r.setInt("MOVCAN", can);
            r.setInt("MOVFRA", fra);
            t.append(r);
        }
    }
};

TEST(frm_estlinea, TheMarkedProductsSalesAlone) {
    LineSite site;
    frm_estlinea form;
    form.bar()->Command2()->click();
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "Sin Datos para Listar");
    EXPECT_EQ(site.ui.shown().back().title, "Mensajes del ZEP");

    // Queued before buildList, which opens the mark list modally: the lambda runs inside that
    // dialog's event loop and has to close it, or the call would not return.
    QTimer::singleShot(0, [] {
        auto* marks = qobject_cast<frm_estlineav*>(QApplication::activeModalWidget());
        ASSERT_NE(marks, nullptr);
        EXPECT_EQ(marks->grid()->model()->rowCount(), 2);
        marks->toggle(1);  // BETA
        marks->toggle(0);  // ASPIRINA, and off again
        marks->toggle(0);
        marks->cerrar()->click();
    });
    form.producto()->setText("A");
    form.buildList();
    // The period has to hold the fixture's sales date, 20261210, for the marked product to have a
    // total.
    ASSERT_TRUE(form.date("fed")->setDate({"20261201"}));
    ASSERT_TRUE(form.date("feh")->setDate({"20261231"}));
    form.bar()->Command2()->click();
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_TRUE(form.lastRun());
    EXPECT_EQ(form.lastRun()->count, 1u);
    std::string page;
    for (const auto& l : form.lastRun()->document.pages.at(0).lines)
        page += l.text + "\n";
    EXPECT_NE(page.find("BETA"), std::string::npos) << page;
    EXPECT_EQ(page.find("ASPIRINA"), std::string::npos) << page;
    EXPECT_NE(page.find("TOTAL (1 productos)"), std::string::npos) << page;
    EXPECT_NE(page.find("       3"), std::string::npos) << page;  // 2 + 1, never the 4 loose
}

}  // namespace
}  // namespace korvex::stock::forms
