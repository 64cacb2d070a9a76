// The movement, exception and valued listings on screen (offscreen): their
// presets and buttons, the work tables each run replaces, the empty results
// (previewed, told, or told and closed), the previewed first page against its
// golden text, and the PDF of a run holding the title lines and totals.
#include "stock/forms/log_listings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/korvex_bar.h"
#include "platform/report/renderer.h"
#include "purchasing/core/tables.h"
#include "shell/core/data_folder_map.h"
#include "stock/forms/frm_lsto013.h"
#include "stock/forms/frm_stoneg.h"
#include "stock/forms/register_forms.h"
#include "stock/forms/sel_laboratorio.h"
#include "stock/forms/tests/stock_site.h"
#include "tests/support/golden.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::DateBox;
using korvex::forms::ListingForm;
using korvex::forms::Shown;

// Runs the stock listings against a scratch site: a test stores movements or sales, opens a form,
// sets its dates and clicks print. Each run is then checked in two places, the work table it wrote
// to disk and the preview or message the scripted interaction recorded. Record counts show which
// rows the filters let through; golden pages and PDF text show how they were printed. Work tables
// are replaced by each run, so a count belongs to the latest click, while previews and messages
// add up over the whole test.
std::string today() {
    const QDate d = QDate::currentDate();
    return d.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// Shared by the listing tests: four products, two laboratories, two suppliers, and empty CRITICO
// and MOVIM files that a test fills through move and line.
struct LogSite : testing::StockSite {
    LogSite() {
        table::Table::create(data / "CRITICO.DBF", tables::critico());
        table::Table::create(data / "MOVIM.DBF", invoicing::tables::movim());
        table::Table::create(data / "LABOR.DBF", tables::labor());
        table::Table::create(data / "PROVE.DBF", purchasing::tables::prove());
        // The numbers are packs, loose units, units per pack and price in hundredths. ASPIRINA has
        // 3 packs of 10 at 10.00, BETA no stock, CAFIASPIRINA -2 packs and 4 loose with no units
        // per pack, and DOLO 1 pack and -1 loose. Several expected counts below rest on these
        // signs and zeros.
        add({"      1", "ABB", "ASPIRINA", "F", 3, 0, 10, 1000});
        add({"      2", "ABB", "BETA", "F", 0, 0, 2, 1001});
        add({"      3", "BAY", "CAFIASPIRINA", "F", -2, 4, 0, 750});
        add({"      4", "BAY", "DOLO", "F", 1, -1, 10, 500});
        table::Table labor = table::Table::open(data / "LABOR.DBF", tables::labor());
        for (auto [code, name] : {std::pair{"ABB", "ABBOTT"}, std::pair{"BAY", "BAYER"}}) {
            table::Record r = labor.blankRecord();
            r.setString("CODLAB", code);
            r.setString("NOMLAB", name);
            labor.append(r);
        }
        table::Table prove = table::Table::open(data / "PROVE.DBF", purchasing::tables::prove());
        // Stored with 0002 first, so record order and code order differ; LABORATORIO NORTE, code
        // 0001, is record 2.
        for (auto [code, name] :
             {std::pair{"0002", "DROGUERIA SUR"}, std::pair{"0001", "LABORATORIO NORTE"}}) {
            table::Record r = prove.blankRecord();
            r.setString("PROCOD", code);
            r.setString("PRORAZ", name);
            prove.append(r);
        }
    }
    // Appends one CRITICO movement. The three amounts are the quantity, the stock before and the
    // stock after; the defaults give a fixed voucher, an empty expiry date and a quantity in
    // packs.
    void move(const char* tip, const char* code, const std::string& fec, const char* hor,
              std::int64_t can, std::int64_t ant, std::int64_t act, const char* tem = "0001",
              const char* nro = "   12345", const std::string& ven = "", const char* fraent = "C") {
        table::Table t = table::Table::open(data / "CRITICO.DBF", tables::critico());
        table::Record r = t.blankRecord();
        r.setString("CRITIP", tip);
        r.setString("CRICOD", code);
        r.setDate("CRIFEC", fec);
        r.setString("CRIHOR", hor);
        r.setInt("CRICAN", can);
        r.setInt("CRIANT", ant);
        r.setInt("CRIACT", act);
        r.setString("CRIOPE", "01");
        r.setString("CRITEM", tem);
        r.setString("CRINRO", nro);
        r.setDate("CRIVEN", ven);
        r.setString("CRIFRAENT", fraent);
        t.append(r);
    }
    // Appends one MOVIM sales line at a unit price of 10.00: can counts packs and fra loose units.
    // A blank est is an ordinary line and "A" a cancelled one.
    void line(const char* code, const char* fec, std::int64_t can, std::int64_t fra,
              const char* est = " ") {
        table::Table t = table::Table::open(data / "MOVIM.DBF", invoicing::tables::movim());
        table::Record r = t.blankRecord();
        r.setString("MOVART", code);
        r.setDate("MOVFEC", fec);
        r.setInt("MOVCAN", can);
        r.setInt("MOVFRA", fra);
        r.setString("MOVEST", est);
        r.setDecimal("MOVPUN", table::Decimal(1000, 2));
        t.append(r);
    }
    // Opens the table afresh from the work folder, so the count is what the run left on disk and
    // not what the form holds in memory.
    std::uint32_t workRows(const char* name) {
        table::Table t = table::Table::open(work / (std::string(name) + ".dbf"));
        return t.recCount();
    }
    std::size_t previews() const { return ui.shown(Shown::Kind::Preview).size(); }
    // Takes the newest thing shown, whatever its kind, so it has to be read straight after a
    // preview and before a message or a list comes up.
    const report::Document& lastPreview() const { return ui.shown().back().document; }
};

report::Date dateOf(const char* yyyymmdd) {
    return report::Date{yyyymmdd};
}

void setDate(ListingForm& form, const char* variable, const char* yyyymmdd) {
    // Checked first so that a variable the form has no date box for fails with its name instead of
    // a null access.
    ASSERT_NE(form.date(variable), nullptr) << variable;
    ASSERT_TRUE(form.date(variable)->setDate(dateOf(yyyymmdd)));
}

// Renders the document to a PDF and reads it back with the external pdftotext, whose "-" sends the
// text to standard output. If the program cannot start, the result is empty and the callers'
// searches fail, so a missing tool does not pass unnoticed.
std::string pdfText(const report::Document& doc) {
    korvex::testing::TempDir dir;
    const QString pdf = QString::fromStdString((dir / "listing.pdf").string());
    QString error;
    EXPECT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 60 seconds, since the output is complete only when the process has ended.
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// Of the five movements two are listed. 07:00:00 and 23:59:59 lie exactly on the limits, which are
// included; 06:59:59 is one second too early, and the AN and 49 movements fall at noon but are of
// types this listing leaves out.
TEST(sto_sto07, PresetsOwnButtonsAndTheHourWindowOfOneDay) {
    LogSite site;
    site.move("01", "      1", "20261226", "07:00:00", 1, 4, 3);
    site.move("40", "      2", "20261226", "23:59:59", 2, 0, 1);
    site.move("01", "      1", "20261226", "06:59:59", 3, 3, 0);
    site.move("AN", "      1", "20261226", "12:00:00", 4, 0, 4);
    site.move("49", "      1", "20261226", "12:00:00", 5, 0, 4);
    ListingForm form(sto_sto07Listing());
    EXPECT_EQ(form.windowTitle(), "Listado de Criticos");
    // This listing has no bar, so printing, printer setup and closing go through buttons of its
    // own.
    EXPECT_EQ(form.bar(), nullptr);
    EXPECT_EQ(form.runButton()->text(), "Proceso");
    EXPECT_EQ(form.printerButton()->text(), "Conf.Impreso");
    EXPECT_EQ(form.closeButton()->text(), "Cerrar");
    EXPECT_TRUE(form.date("fed")->isEmptyDate());
    // The boxes write hours with dots while CRIHOR stores colons, so the two forms have to be
    // reconciled before they are compared.
    EXPECT_EQ(form.input("hod")->text(), "07.00.00");
    EXPECT_EQ(form.input("hoh")->text(), "23.59.59");

    // No date: nothing, and an empty layout previewed all the same.
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    EXPECT_EQ(site.workRows("rcritico"), 0u);

    setDate(form, "fed", "20261226");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.previews(), 2u);
    EXPECT_EQ(site.workRows("rcritico"), 2u);
    korvex::testing::expectGolden(korvex::testing::pageDump(site.lastPreview()), "sto_sto07",
                                  KORVEX_TEST_SOURCE_DIR);

    // The dialog's answer is queued before the click, because the scripted interaction replies
    // while the click is still being handled.
    site.ui.printerDialog(true);
    QTest::mouseClick(form.printerButton(), Qt::LeftButton);
    EXPECT_EQ(site.ui.shown(Shown::Kind::Printer).size(), 1u);
}

// Three receipts expire in December, one for each of three products. The first run lists two and
// leaves the form open; the second covers January, finds nothing, gives a message and closes the
// form.
TEST(sto_sto03v, ListsExpiriesOfProductsWithStockThenClosesOnAnEmptyRun) {
    LogSite site;
    site.move("40", "      1", "20261210", "10:00:00", 1, 2, 3, "0001", "   12345", "20261210");
    site.move("40", "      2", "20261211", "10:00:00", 1, 0, 1, "0001", "   12345", "20261211");
    site.move("40", "      3", "20261212", "10:00:00", 1, 0, 1, "0001", "   12345", "20261212");
    ListingForm form(sto_sto03vListing());
    form.show();
    EXPECT_TRUE(form.date("fed")->isEmptyDate());
    EXPECT_TRUE(form.date("feh")->isEmptyDate());
    setDate(form, "fed", "20261201");
    setDate(form, "feh", "20261231");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    // BETA has no stock; CAFIASPIRINA has loose units.
    EXPECT_EQ(site.workRows("rvencido"), 2u);
    EXPECT_TRUE(form.isVisible());

    setDate(form, "fed", "20270101");
    setDate(form, "feh", "20270131");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    // The empty run still replaces the work table, so the two December rows are gone.
    EXPECT_EQ(site.workRows("rvencido"), 0u);
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(site.ui.shown().back().title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(site.ui.shown().back().icon, korvex::forms::Icon::Information);
    EXPECT_FALSE(form.isVisible());
}

// Today has three AN movements: two identical ones for product 1 and one for a code STOCK does not
// hold. The 40 receipt and the return of 2020 are left out by type and by date.
TEST(frm_critian, TodaysReturnsIntoBothWorkTablesAndAPdfWithTitlesAndTotals) {
    LogSite site;
    site.move("AN", "      1", today(), "10:00:00", 2, 0, 2, "0001", "   00077");
    site.move("AN", "      1", today(), "10:00:00", 2, 0, 2, "0001", "   00077");  // again
    site.move("AN", "      9", today(), "10:00:00", 5, 0, 5);  // no such product
    site.move("40", "      2", today(), "10:00:00", 1, 0, 1);
    site.move("AN", "      2", "20200101", "10:00:00", 1, 0, 1);
    ListingForm form(frm_critianListing());
    form.show();
    EXPECT_EQ(form.date("fed")->date().yyyymmdd, today());
    EXPECT_EQ(form.date("feh")->date().yyyymmdd, today());
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    // The first table takes the three returns as they are. The second keeps those whose product
    // exists: the unknown code drops out, while both equal rows stay, and so the printed total
    // says 2 movimientos.
    EXPECT_EQ(site.workRows("critian1"), 3u);
    EXPECT_EQ(site.workRows("critian2"), 2u);
    const std::string text = pdfText(site.lastPreview());
    for (const char* expected : {"FARMACIA CENTRAL", "AV. SIEMPRE VIVA 123",
                                 "LISTADO DE PRODUCTOS ANULADOS", "TOTAL (2 movimientos)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // A day far ahead has no returns, so both work tables must come out empty rather than keep the
    // rows of the first run.
    setDate(form, "fed", "20300101");
    setDate(form, "feh", "20300101");
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    EXPECT_EQ(site.workRows("critian1"), 0u);
    EXPECT_EQ(site.workRows("critian2"), 0u);
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(site.ui.shown().back().icon, korvex::forms::Icon::None);
    // Unlike sto_sto03v, this form stays open after an empty run, and its message has no icon.
    EXPECT_TRUE(form.isVisible());
}

TEST(frm_lsto013, TheSupplierPickedTheInvoicesMovementsAndAMissingSupplier) {
    LogSite site;
    // The first two movements carry the same invoice number, one padded on the left and one on the
    // right, and both must match 12345. The third differs in its last digit and must not.
    site.move("40", "      2", "20261210", "10:00:00", 1, 0, 1, "0003", "   12345");
    site.move("40", "      1", "20261210", "10:05:00", 1, 3, 4, "0003", "12345   ");
    site.move("40", "      1", "20261210", "10:06:00", 1, 4, 5, "0003", "   12346");
    frm_lsto013 form;
    EXPECT_EQ(form.windowTitle(), "Listado por NroFactura ");
    EXPECT_EQ(form.date("fed")->date().yyyymmdd, today());
    EXPECT_EQ(form.input("tem")->text(), "");
    EXPECT_EQ(form.input("nrof")->text(), "0");
    // Opening the form sets the supplier code to four blanks, the width of PROCOD.
    EXPECT_EQ(korvex::forms::publicVariables().text("clD"), "    ");

    // Positions count from zero: DROGUERIA SUR is 0 and LABORATORIO NORTE is 1. The answer is
    // queued before the click that opens the list.
    site.ui.pick(1);  // in name order: LABORATORIO NORTE
    form.buscar()->click();
    EXPECT_EQ(form.proveedor()->text(), "0001");
    EXPECT_EQ(form.nombreProveedor()->text().trimmed(), "LABORATORIO NORTE");
    ASSERT_EQ(site.ui.shown(Shown::Kind::PickList).size(), 1u);
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList)[0].entries,
              (QStringList{"DROGUERIA SUR", "LABORATORIO NORTE"}));

    setDate(form, "fed", "20261210");
    form.input("tem")->setText("0003");
    form.input("nrof")->setText("12345");
    form.bar()->Command2()->click();
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    EXPECT_EQ(site.workRows("lcritico"), 2u);  // in the work folder
    korvex::testing::expectGolden(korvex::testing::pageDump(site.lastPreview()), "frm_lsto013",
                                  KORVEX_TEST_SOURCE_DIR);

    // No movement carries this number. An empty result is previewed here, without the message
    // other listings give.
    form.input("nrof")->setText("99");
    form.bar()->Command2()->click();
    ASSERT_EQ(site.previews(), 2u);  // empty, previewed
    EXPECT_EQ(site.workRows("lcritico"), 0u);

    // The supplier is gone: told, and the boxes stay.
    {
        table::Table prove =
            table::Table::open(site.data / "PROVE.DBF", purchasing::tables::prove());
        // Record 2 is LABORATORIO NORTE, the supplier picked above. The block closes this handle
        // before the form looks the supplier up again.
        prove.goTo(2);
        prove.deleteRecord();
    }
    form.buscar()->click();
    ASSERT_EQ(site.ui.shown(Shown::Kind::Wait).size(), 1u);
    EXPECT_EQ(site.ui.shown(Shown::Kind::Wait)[0].text, "NO EXISTE ESE PROVEED");
    EXPECT_EQ(form.proveedor()->text(), "0001");
}

// Adds a MAPPATH table with no rows, so a test decides for itself whether item 1 is mapped.
struct NegativeSite : LogSite {
    NegativeSite() {
        table::Table::create(dir.path() / "c" / "korvex" / "data" / "MAPPATH.DBF",
                             shell::tables::mappath());
    }
    // Appends a row and does not replace an earlier one, so it is called once per test to keep a
    // single item 1.
    void mapItem1(const char* path) {
        table::Table t =
            table::Table::open(shell::dataFolderMapFile(os::paths()), shell::tables::mappath());
        table::Record r = t.blankRecord();
        r.setInt("ITEM", 1);
        r.setString("UNIDAD", "c:");
        r.setString("PATH", path);
        t.append(r);
    }
};

TEST(frm_stoneg, ListsTheNegativesOfTheMappedFolderAndOneLaboratory) {
    NegativeSite site;
    // The blanks around the path are deliberate: the folder has to be found in spite of them.
    site.mapItem1("  \\oldsys\\prg\\dbf  ");
    frm_stoneg form;
    EXPECT_EQ(form.tipoListado()->text(), "T");
    EXPECT_FALSE(form.buscarLaboratorio()->isEnabled());
    // The listing reads another folder, and the process's working directory must be the same
    // afterwards, since relative paths elsewhere depend on it.
    const std::filesystem::path before = std::filesystem::current_path();
    form.bar()->Command2()->click();
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    // CAFIASPIRINA counts for its -2 packs although it has 4 loose units, and DOLO for its -1
    // loose unit although it has a pack: one negative amount is enough.
    EXPECT_EQ(site.workRows("tmpnegativ"), 2u);  // CAFIASPIRINA and DOLO
    EXPECT_EQ(std::filesystem::current_path(), before);
    korvex::testing::expectGolden(korvex::testing::pageDump(site.lastPreview()), "frm_stoneg",
                                  KORVEX_TEST_SOURCE_DIR);

    // A click switches the listing type from T to L, and L is what enables the laboratory button.
    QTest::mouseClick(form.tipoListado(), Qt::LeftButton);
    EXPECT_EQ(form.tipoListado()->text(), "L");
    EXPECT_TRUE(form.buscarLaboratorio()->isEnabled());
    // Type L with no laboratory chosen stops before printing: a message appears and the preview
    // count stays at 1.
    form.bar()->Command2()->click();
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "No Selecciono Ningun Laboratorio");
    EXPECT_EQ(site.previews(), 1u);

    // Has to be queued before the button is clicked, since the picker is modal and the click
    // returns only when it closes.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<sel_laboratorio*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->grid(0)->setCurrentRow(0);  // ABBOTT
        picker->seleccionar(0)->click();
    });
    form.buscarLaboratorio()->click();
    EXPECT_EQ(form.codigoLaboratorio()->text(), "ABB");
    form.bar()->Command2()->click();
    // ABBOTT's products are ASPIRINA with 3 packs and BETA with none. Zero is not negative, so the
    // run ends with an empty table and a message.
    EXPECT_EQ(site.workRows("tmpnegativ"), 0u);
    ASSERT_EQ(site.messages().size(), 2u);
    EXPECT_EQ(site.messages()[1], "NO HAY productos para ser mostrados");
    EXPECT_EQ(site.ui.shown().back().title, "");
}

// Two failures in turn, each with one message and one logged error. With no row for item 1 the
// message names MAPPATH; with a row whose folder does not exist it names that path.
TEST(frm_stoneg, WithoutTheMappedFolderOrItsStockItTellsAndLogs) {
    NegativeSite site;
    frm_stoneg form;
    form.bar()->Command2()->click();
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_NE(site.messages()[0].indexOf("MAPPATH"), -1) << site.messages()[0].toStdString();
    EXPECT_EQ(site.errorCount(), 1u);

    site.mapItem1("\\nosuch");
    form.bar()->Command2()->click();
    ASSERT_EQ(site.messages().size(), 2u);
    EXPECT_NE(site.messages()[1].indexOf("\\nosuch"), -1) << site.messages()[1].toStdString();
    EXPECT_EQ(site.errorCount(), 2u);
    EXPECT_EQ(site.previews(), 0u);
}

// Four sales lines give three rows, because product 1's two lines are added up: 2 packs and the
// cancelled line's 1. DOLO has no sales and gets no row.
TEST(sto_est011, ThePeriodsSalesPerProductAndAnEmptyPeriodPreviewed) {
    LogSite site;
    site.line("      1", "20261201", 2, 0);
    site.line("      1", "20261202", 1, 3, "A");  // cancelled: its packs count
    site.line("      2", "20261203", 0, 5);
    site.line("      3", "20261203", 1, 0);  // no units per pack: listed at its price
    ListingForm form(sto_est011Listing());
    EXPECT_EQ(form.printerButton()->text(), "Config.Impresora");
    EXPECT_TRUE(form.dates()->Text1()->isEmptyDate());
    // Opening the form also leaves the public start date empty, so a date from an earlier form
    // does not carry over.
    EXPECT_TRUE(korvex::forms::publicVariables().fed().empty());
    ASSERT_TRUE(form.dates()->Text1()->setDate(dateOf("20261201")));
    ASSERT_TRUE(form.dates()->Text2()->setDate(dateOf("20261231")));
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    EXPECT_EQ(site.workRows("test011"), 3u);
    korvex::testing::expectGolden(korvex::testing::pageDump(site.lastPreview()), "sto_est011",
                                  KORVEX_TEST_SOURCE_DIR);

    // One day without sales: the empty page is previewed and no message is given, while the work
    // table is still replaced.
    ASSERT_TRUE(form.dates()->Text1()->setDate(dateOf("20270101")));
    ASSERT_TRUE(form.dates()->Text2()->setDate(dateOf("20270101")));
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    EXPECT_EQ(site.previews(), 2u);
    EXPECT_EQ(site.workRows("test011"), 0u);
    EXPECT_TRUE(site.messages().empty());
}

// Four receipts go in and three are listed. The second takes the stock from 4 to 3, so it is a
// removal and is left out. Rows are kept per receipt and not per product: ASPIRINA has two of the
// three. Its last receipt is marked F, which makes its 6 loose units and not packs.
TEST(sto_est012, ReceiptsAsPacksAndLooseUnitsWithoutTheUnitsTakenOut) {
    LogSite site;
    site.move("40", "      1", "20261201", "10:00:00", 1, 3, 4);
    site.move("40", "      1", "20261202", "10:00:00", 1, 4, 3);  // taken out
    site.move("40", "      1", "20261203", "10:00:00", 6, 0, 6, "0001", "   12345", "", "F");
    site.move("40", "      2", "20261203", "10:00:00", 1, 0, 1);
    ListingForm form(sto_est012Listing());
    EXPECT_EQ(form.windowTitle(), "Listado Valorizado de Prod.Ingresados");
    EXPECT_EQ(form.printerButton()->text(), "Conf.Impres");
    ASSERT_TRUE(form.dates()->Text1()->setDate(dateOf("20261201")));
    ASSERT_TRUE(form.dates()->Text2()->setDate(dateOf("20261231")));
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.previews(), 1u);
    EXPECT_EQ(site.workRows("test012"), 3u);
    // The text is read back from a PDF, so this also covers the renderer, not just the previewed
    // document.
    const std::string text = pdfText(site.lastPreview());
    for (const char* expected :
         {"FARMACIA CENTRAL", "LISTADO VALORIZADO DE PRODUCTOS INGRESADOS", "TOTAL (3 productos)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// Checks that the names are registered without opening the forms. A name missing from the registry
// would leave its menu entry with nothing to open.
TEST(StockForms, TheMenuOpensTheListings) {
    shell::forms::FormRegistry registry;
    registerStockForms(registry);
    for (const char* name : {"sto_sto07", "sto_sto03v", "frm_lsto013", "frm_stoneg", "frm_critian",
                             "sto_est011", "sto_est012", "frm_vtavende", "frm_labvendido",
                             "frm_sto08", "frm_sto08v", "frm_estlinea"})
        EXPECT_TRUE(registry.has(name)) << name;
}

}  // namespace
}  // namespace korvex::stock::forms
