// The purchase VAT book offscreen: the flag of the type picker, the work
// table tpro11 over a fixture (both bounds, a missing supplier, a doubled
// code, another type, a type the book does not list), the whole previewed
// page against its golden text, and the PDF text of the layout.
#include "purchasing/forms/frm_pro11.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/korvex_bar.h"
#include "platform/report/renderer.h"
#include "platform/table/value.h"
#include "purchasing/forms/sel_comprov.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Shown;
using table::Table;
using testing::whenModal;

// Fixed heading lines keep the golden page independent of any title settings on the machine.
class FixedTitles : public korvex::forms::TitleLineSource {
  public:
    korvex::forms::TitleLines read() override {
        return {"FARMACIA CENTRAL", "AV. SIEMPRE VIVA 123", "CUIT 30-12345678-9"};
    }
};

void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// `services` holds pointers to `vars`, `titles` and parts of `site`. They are fixture members and
// each form is a local of its test, so the form is gone before what it points to.
class VatBookForm : public ::testing::Test {
  protected:
    void SetUp() override {
        Table prove = site.open("PROVE", tables::prove());
        // Code "0002" is appended twice with different names, so the join has to settle on one
        // supplier and must not double the voucher.
        for (auto [code, name, cuit] : {std::tuple{"0001", "DROGUERIA SUR SA", "30111111112"},
                                        std::tuple{"0002", "LABORATORIO NORTE", "30222222223"},
                                        std::tuple{"0002", "NORTE DUPLICADO", "30999999999"}}) {
            table::Record r = prove.blankRecord();
            r.setString("PROCOD", code);
            r.setString("PRORAZ", name);
            r.setString("PROCUIT", cuit);
            prove.append(r);
        }
        Table ctapro = site.open("CTAPRO", tables::ctapro());
        // The six vouchers each try one rule of the selection. For the June invoices, 10 and 11
        // belong in the book, and 12 to 15 each fail for a single reason.
        struct V {
            const char* tipo;
            std::int64_t number;
            const char* procod;
            const char* fecha;
            const char* gravado;
            const char* iva;
        } vouchers[] = {
            {"07", 10, "0001", "20130630", "1000.00", "210.00"},  // last day
            {"07", 11, "0002", "20130601", "100.00", "21.00"},    // first day, doubled code
            {"07", 12, "0009", "20130610", "50.00", "10.50"},     // no such supplier
            {"07", 13, "0001", "20130531", "10.00", "2.10"},      // before the range
            {"08", 14, "0001", "20130615", "20.00", "4.20"},      // another type
            {"09", 15, "0001", "20130615", "30.00", "6.30"},      // a type the book leaves out
        };
        for (const V& v : vouchers) {
            table::Record r = ctapro.blankRecord();
            r.setString("CTATIP", v.tipo);
            r.setString("CTAPTEM", "0003");
            r.setInt("CTANRO", v.number);
            r.setString("CTAPRO", v.procod);
            r.setDate("CTAFECOP", v.fecha);
            const table::Decimal g = *table::Decimal::parse(v.gravado);
            const table::Decimal i = *table::Decimal::parse(v.iva);
            r.setDecimal("CTAGRA", g);
            r.setDecimal("CTAIVA18", i);
            // The total is derived from the other two amounts, so a row always adds up: 100.00 +
            // 21.00 = 121.00.
            r.setDecimal("CTAIMPTOT", g + i);
            ctapro.append(r);
        }
        // This adds a fourth type next to the three that the site already has. By name it sorts
        // last, which puts it on row 3 of the picker.
        Table types = site.open("COM_PROV", tables::comProv());
        table::Record t = types.blankRecord();
        t.setString("TIPO", "09");
        t.setString("DESCRIP", "OTRO");
        t.setInt("MULTIP", 1);
        types.append(t);

        services.ui = &site.fx.ui;
        services.vars = &vars;
        services.titles = &titles;
        services.paths = &site.fx.site.mapper();
        // The layout comes from this report folder, so a change to the layout there can change the
        // golden page as well.
        services.reportFolders = {KORVEX_SHIPPED_REPORTS};
    }
    // Types by name: FACTURA, NOTA DE CREDITO, NOTA DE DEBITO, OTRO.
    void pickType(frm_pro11& f, int row) {
        whenModal([row](QWidget* w) {
            auto* p = qobject_cast<sel_comprov*>(w);
            ASSERT_NE(p, nullptr);
            p->list()->setCurrentRow(row);
            click(p->seleccionar());
        });
        click(f.tipoButton());
    }
    // Closes the picker with its "Cerrar" button, leaving without a choice.
    void leavePicker(frm_pro11& f) {
        whenModal([](QWidget* w) { click(qobject_cast<sel_comprov*>(w)->cerrar()); });
        click(f.tipoButton());
    }
    // Both bounds are days of vouchers in the table, 1 and 30 June, so the range has to include
    // its two ends.
    void run(frm_pro11& f) {
        f.dates()->Text1()->setDate(report::Date{"20130601"});
        f.dates()->Text2()->setDate(report::Date{"20130630"});
        click(f.bar()->Command2());
    }
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.title + ": " + s.text);
        return out;
    }
    testing::PurchasingSite site;
    korvex::forms::PublicVariables vars;
    FixedTitles titles;
    korvex::forms::ListingServices services;
};

// Three steps that depend on each other: a run without a type is refused, a type is chosen, then
// the picker is opened again and left, which takes the choice back.
TEST_F(VatBookForm, RunsOnlyWithATypeChosenAndCerrarCancelsTheChoice) {
    frm_pro11 f(services);
    EXPECT_EQ(f.windowTitle(), "Listado Iva Compras ");
    // These two public variables are set just by building the form, before any run.
    EXPECT_EQ(vars.text("cie_cale"), "N");
    EXPECT_TRUE(vars.get("fecha").asDate().empty());
    run(f);
    pickType(f, 0);
    EXPECT_EQ(f.tipoName()->text(), "FACTURA");
    leavePicker(f);
    // The name stays in its box although the choice is cancelled. The box is therefore no sign
    // that a type is chosen, as the refused run after it shows.
    EXPECT_EQ(f.tipoName()->text(), "FACTURA");
    run(f);
    // Neither run got as far as the listing, so no result is kept.
    EXPECT_FALSE(f.lastRun().has_value());
    EXPECT_EQ(
        messages(),
        (std::vector<QString>{
            QString::fromUtf8("Mensajes del Sistema: DEBE SELECCIONAR FACTURAS Ó N.CR-N.DB"),
            "Mensajes del KORVEX: No Selecciono Ningun Comprobante",
            QString::fromUtf8("Mensajes del Sistema: DEBE SELECCIONAR FACTURAS Ó N.CR-N.DB")}));
}

// Voucher 15 has this type and a June date, so the empty result comes from the type and not from
// the range.
TEST_F(VatBookForm, ATypeTheBookLeavesOutSaysSinDatos) {
    frm_pro11 f(services);
    pickType(f, 3);  // OTRO, "09"
    run(f);
    ASSERT_TRUE(f.lastRun().has_value()) << messages().back().toStdString();
    // The run did take place and left a result, but with no rows there is no page to preview.
    EXPECT_FALSE(f.lastRun()->previewed);
    EXPECT_EQ(messages().back(), "Mensajes del Sistema: Sin Datos Iva Compras para Informar");
}

// Voucher 12 drops out because "0009" has no supplier record, 13 because it is a day early, 14 and
// 15 because of their type. That leaves 10 and 11.
TEST_F(VatBookForm, InvoicesOfJuneWithTheirSuppliers) {
    frm_pro11 f(services);
    pickType(f, 0);  // FACTURA, "07"
    run(f);
    ASSERT_TRUE(f.lastRun().has_value()) << messages().back().toStdString();
    ASSERT_TRUE(f.lastRun()->previewed);
    // Two and not three: the doubled "0002" gives voucher 11 a single row.
    EXPECT_EQ(f.lastRun()->count, 2u);
    EXPECT_EQ(f.lastRun()->workTable, site.fx.site.file("c:\\korvex\\data\\tpro11"));
    Table work = Table::open(f.lastRun()->workTable);
    ASSERT_EQ(work.recCount(), 2u);
    ASSERT_TRUE(work.first());
    // Voucher 11, of 1 June, comes before 10, of 30 June, although it was appended later. The work
    // table does not keep the order of entry.
    EXPECT_EQ(work.getDecimal("CTANRO"), table::Decimal::fromInt(11));
    // Of the two records with code "0002", the one appended first gives the name. The field is
    // padded with blanks, hence the trim.
    EXPECT_EQ(table::trimRight(work.getString("PRORAZ")), "LABORATORIO NORTE");
    EXPECT_TRUE(work.hasField("PROCOD"));
    // The name of the chosen type is left in a public variable; the same word is expected in the
    // page title below.
    EXPECT_EQ(vars.text("detalle"), "FACTURA");
    // Page: 100.00 + 1000.00 taxed, 21.00 + 210.00 VAT, 121.00 + 1210.00 total.
    korvex::testing::expectGolden(korvex::testing::pageDump(f.lastRun()->document), "tpro11",
                                  KORVEX_TEST_SOURCE_DIR);

    korvex::testing::TempDir dir;
    const QString pdf = QString::fromStdString((dir / "tpro11.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(f.lastRun()->document, pdf, &error))
        << error.toStdString();
    // Needs the external program pdftotext on the path. "-layout" keeps the columns in place and
    // the final "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a machine without it fails here and not
    // on the text below.
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string text = p.readAllStandardOutput().toStdString();
    // 1331.00 is the grand total, 121.00 + 1210.00. The pieces are searched for anywhere in the
    // text, so spacing between columns does not matter.
    for (const char* expected : {"LIBRO IVA COMPRAS - FACTURA", "Periodo: 01/06/2013 al 30/06/2013",
                                 "LABORATORIO NORTE", "DROGUERIA SUR SA", "1331.00"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
}  // namespace korvex::purchasing::forms
