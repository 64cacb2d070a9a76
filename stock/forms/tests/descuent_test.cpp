// frm_descuent on screen (offscreen): a cell is written at once, so it is
// there after "Cerrar" and a reopening; a value that does not fit or a lock
// refused keeps "Grabar" from saying the percentages were changed.
#include "stock/forms/frm_descuent.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/forms/data_grid.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using testing::StockSite;

struct DescuentSite : StockSite {
    DescuentSite() {
        table::Table t = table::Table::open(data / "DESCUENT.DBF");
        for (auto [sec, pct] : {std::pair{"F", 1000}, std::pair{"P", 1550}}) {
            table::Record r = t.blankRecord();
            r.setString("DESSEC", sec);
            r.setDecimal("DESPOR", table::Decimal(pct, 2));
            t.append(r);
        }
    }
    std::string stored(std::uint32_t recno) {
        table::Table t = table::Table::open(data / "DESCUENT.DBF");
        t.goTo(recno);
        return t.getDecimal("DESPOR").toString();
    }
};

TEST(frm_descuent, AnEditIsFoundAfterCerrarAndReopening) {
    DescuentSite site;
    {
        frm_descuent form;
        EXPECT_EQ(form.windowTitle(), "Form1");
        korvex::forms::DatasetModel* m = form.grid()->datasetModel();
        ASSERT_EQ(m->rowCount(), 2);
        ASSERT_EQ(m->columnCount(), 2);  // the fields DESCUENT's own header holds
        ASSERT_TRUE(m->setData(m->index(1, 1), "17.25", Qt::EditRole));
        EXPECT_EQ(site.stored(2), "17.25");  // at once, before any button
        form.cerrar()->click();
    }
    frm_descuent again;
    korvex::forms::DatasetModel* m = again.grid()->datasetModel();
    EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), "17.25");
    EXPECT_EQ(m->rowCount(), 2);  // no row added
    again.show();
    again.grabar()->click();
    EXPECT_EQ(site.messages(), std::vector<QString>{"Porcentajes Modificados..!"});
    EXPECT_FALSE(again.isVisible());
}

TEST(frm_descuent, AChangeNotWrittenKeepsGrabarFromSayingSo) {
    DescuentSite site;
    frm_descuent form;
    form.show();
    korvex::forms::DatasetModel* m = form.grid()->datasetModel();
    form.grid()->setCurrentIndex(m->index(0, 1));
    EXPECT_FALSE(m->setData(m->index(0, 1), "12345.00", Qt::EditRole));  // N(6,2)
    EXPECT_EQ(site.stored(1), "10.00");
    // A lock held on another station: Esc at the standard prompt.
    table::Table other = table::Table::open(site.data / "DESCUENT.DBF");
    ASSERT_TRUE(other.lockRecord(2));
    site.ui.answer(korvex::forms::Answer::Cancel);
    form.grid()->setCurrentIndex(m->index(1, 1));
    EXPECT_FALSE(m->setData(m->index(1, 1), "20.00", Qt::EditRole));
    EXPECT_EQ(site.stored(2), "15.50");
    form.grabar()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(site.messages().back().indexOf("NO SE GRABARON 2"), -1)
        << site.messages().back().toStdString();
    // Once both are written after all, Grabar says so.
    other.unlockAll();
    ASSERT_TRUE(m->setData(m->index(0, 1), "12.00", Qt::EditRole));
    ASSERT_TRUE(m->setData(m->index(1, 1), "20.00", Qt::EditRole));
    form.grabar()->click();
    EXPECT_EQ(site.messages().back(), "Porcentajes Modificados..!");
}

}  // namespace
}  // namespace korvex::stock::forms
