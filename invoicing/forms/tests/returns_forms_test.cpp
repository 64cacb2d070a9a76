// The cancel and credit-note forms offscreen over the fixture site: the
// login gate, the search and the buttons' order, what "No" leaves, and a
// credit note printed over the recording printer only after "Todo".
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "invoicing/core/tables.h"
#include "invoicing/core/tests/returns_site.h"
#include "invoicing/forms/frm_anulapreventa.h"
#include "invoicing/forms/frm_ncreditofisepson.h"
#include "invoicing/forms/print_services.h"
#include "invoicing/forms/register_forms.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/boxes.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "shell/forms/login_gate.h"
#include "stock/core/tables.h"
#include "tests/support/recording_log.h"

namespace korvex::invoicing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using table::Record;

using LogRecorder = test_support::RecordingLog;

// Replaces the login, printer, log and interaction for one test. The members outlive the
// destructor body, which first puts the globals back, so none is left pointing into a destroyed
// fixture.
struct Fixture {
    explicit Fixture(bool granted = true, std::vector<int> rights = {12}) {
        os::setPaths(os::PathMapper(site.root()));
        before = setPrintServices({printer.loader(), &log});
        korvex::forms::setInteraction(&ui);
        // Stands in for the login dialog by setting its outcome directly. The values are captured
        // by copy because the runner is called long after the constructor's arguments are gone.
        runner = shell::forms::setLoginRunner([granted, rights](shell::LoginDialog, QWidget*) {
            korvex::forms::publicVariables().setLogin(granted, "7", rights);
        });
    }
    ~Fixture() {
        shell::forms::setLoginRunner(runner);
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.text.toStdString());
        return out;
    }
    // Copies whole records as raw bytes, so comparing two snapshots reveals a change in any field,
    // not just in those a test thinks to name.
    std::vector<std::string> tableBytes(const char* name) const {
        std::vector<std::string> out;
        for (const Record& r : site.rows(name))
            out.emplace_back(r.bytes());
        return out;
    }
    testing::ReturnsSite site;
    extlib::testing::RecordingPrinter printer;
    LogRecorder log;
    ScriptedInteraction ui;
    PrintServices before;
    shell::forms::LoginRunner runner;
};

TEST(frm_anulapreventa, OpensOnlyWithRightTwelve) {
    for (bool granted : {true, false}) {
        Fixture fx(granted, granted ? std::vector<int>{12} : std::vector<int>{});
        shell::forms::FormRegistry registry;
        registerInvoicingForms(registry);
        // The gate runs inside open(), which gives back null when access is refused.
        QWidget* w = registry.open("frm_anulapreventa", nullptr);
        EXPECT_EQ(w != nullptr, granted);
        if (!granted) {
            EXPECT_EQ(fx.messages(), std::vector<std::string>{"SIN AUTORIZACION DE ACCESO"});
        }
        // The form was opened without a parent, so the test owns it. Deleting null in the refused
        // case does nothing.
        delete w;
    }
}

TEST(frm_anulapreventa, NoChangesNothingAndYesCancels) {
    for (bool yes : {false, true}) {
        // A new fixture for each answer, so the cancelled presale of one pass cannot affect the
        // other.
        Fixture fx;
        fx.site.write(presale::onAccount(12, 1));
        // Taken after the presale is written, so the comparison under "No" covers only what the
        // form does.
        const auto diario = fx.tableBytes("DIARIO");
        frm_anulapreventa f;
        EXPECT_FALSE(f.siguiente()->isEnabled());
        EXPECT_FALSE(f.procesar()->isEnabled());
        f.buscar()->click();  // number 0: the list of the cash date
        ASSERT_EQ(f.list()->rowCount(), 1);
        EXPECT_TRUE(f.siguiente()->isEnabled());
        // Copies the selected row's number into the number box. Siguiente then loads that
        // document's lines, and only after that is Procesar enabled.
        f.seleccionar()->click();
        EXPECT_EQ(f.number()->text(), QStringLiteral("12"));
        f.siguiente()->click();
        EXPECT_EQ(f.lines()->rowCount(), 3);
        ASSERT_TRUE(f.procesar()->isEnabled());
        // The answer is queued before the click, because the question is asked and answered while
        // click() is still running.
        fx.ui.answer(yes ? Answer::Yes : Answer::No);
        f.procesar()->click();
        // The form closes on either answer, so a refusal leaves nothing pending on screen.
        EXPECT_FALSE(f.isVisible());
        if (!yes) {
            EXPECT_EQ(fx.tableBytes("DIARIO"), diario);
            EXPECT_TRUE(fx.site.rows("CRITICO").empty());
            EXPECT_TRUE(fx.site.rows("AUDI").empty());
        } else {
            // Cancelling keeps the header and marks it "A" in DIATEST instead of removing it, so
            // DIARIO still has one row. One AUDI row records the operation.
            auto headers = fx.site.rows("DIARIO");
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0].getString("DIATIP"), "04");
            EXPECT_EQ(headers[0].getString("DIATEST"), "A");
            EXPECT_EQ(fx.site.rows("AUDI").size(), 1u);
            EXPECT_EQ(fx.messages().back(), kProcesoConcluido);
        }
    }
}

TEST(frm_anulapreventa, NothingFoundTellsAndKeepsNextOff) {
    Fixture fx;
    frm_anulapreventa f;
    f.buscar()->click();
    // An empty list and a document not found are told separately, in this order, and Siguiente
    // stays disabled because there is nothing to load.
    EXPECT_EQ(fx.messages(), (std::vector<std::string>{kSinPreventas, kComprobanteNoEncontrado}));
    EXPECT_FALSE(f.siguiente()->isEnabled());
}

// A printed ticket B002 123 of the fixture's walk-in sale.
void printed(const testing::ReturnsSite& site) {
    testing::Recorder log;
    // Written as presale 12 and then rekeyed to B002 123 with a ready-made printed outcome, so no
    // printer is involved and the recorder's calls stay empty for the test.
    const Presale p = site.write(presale::walkIn(12, 1));
    // ASSERT_EQ returns from the enclosing function, so the helper has to return void. A failure
    // here ends the helper and not the test that called it.
    ASSERT_EQ(
        rekeyPrinted(site.context(log), p, "B002", PrintOutcome::printed(123), ListCleanup::Keep)
            .status,
        CloseStatus::Done);
}

TEST(frm_ncreditofisepson, GenerarOnlyAfterTodoForTheTicketOnScreen) {
    Fixture fx;
    printed(fx.site);
    frm_ncreditofisepson f;
    EXPECT_EQ(f.point()->text(), QStringLiteral("0002"));
    f.number()->setText(QStringLiteral("123"));
    f.buscar()->click();
    ASSERT_TRUE(f.siguiente()->isEnabled());
    f.siguiente()->click();
    EXPECT_EQ(f.lines()->rowCount(), 2);
    EXPECT_FALSE(f.generar()->isEnabled());  // lines loaded, no "Todo" yet
    // Qt ignores click() on a disabled button, so nothing may reach the printer.
    f.generar()->click();
    EXPECT_TRUE(fx.printer.calls().empty());
    f.todo()->click();
    EXPECT_TRUE(f.generar()->isEnabled());
    EXPECT_EQ(f.total()->text(), QStringLiteral("3950.00"));  // 2 x 1500 + 950
    // A new search forgets the ticket: "Todo" must be pressed again.
    f.buscar()->click();
    EXPECT_FALSE(f.generar()->isEnabled());
    f.siguiente()->click();
    f.todo()->click();
    // The second line's mark cleared by hand: it is neither printed nor returned.
    f.lines()->item(1, 0)->setText(QString());
    fx.printer.reply("@FACTCIERRA", {"00000009"});
    fx.ui.answer(Answer::Yes);
    f.generar()->click();
    std::vector<std::string> items;
    for (const std::string& c : fx.printer.commands())
        if (c.rfind("@FACTITEM", 0) == 0)
            items.push_back(c);
    // Two lines were loaded and one mark was cleared, so a single item is printed.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find("AMOXICILINA"), std::string::npos);
    // Stock follows the marks just as printing does: the unmarked perfume keeps its count and only
    // the drug's returned units are added.
    EXPECT_EQ(fx.site.stockOf(presale::products::kPerfume).first, 20);
    EXPECT_EQ(fx.site.stockOf(presale::products::kDrug).first, 22);
    EXPECT_EQ(fx.messages().back(), kProcesoConcluido);
    EXPECT_FALSE(f.isVisible());
}

TEST(frm_ncreditofisepson, DateBoxRecordButtonsAndTheCellsThatTakeTyping) {
    Fixture fx;
    printed(fx.site);
    frm_ncreditofisepson f;
    // A fixed date is expected whatever day the test runs, so the box must take it from the site's
    // data and not from the computer's clock.
    EXPECT_EQ(f.date()->text(), QStringLiteral("26/12/2026"));
    EXPECT_TRUE(f.date()->isReadOnly());
    EXPECT_EQ(f.nuevo()->text(), QStringLiteral("Nuevo"));
    EXPECT_EQ(f.grabar()->text(), QStringLiteral("Grabar"));
    EXPECT_EQ(f.modificar()->text(), QStringLiteral("Modificar"));
    EXPECT_EQ(f.borrar()->text(), QStringLiteral("Borrar"));
    EXPECT_FALSE(f.modificar()->isEnabled());
    EXPECT_FALSE(f.borrar()->isEnabled());
    f.number()->setText(QStringLiteral("123"));
    f.buscar()->click();
    f.siguiente()->click();
    ASSERT_EQ(f.lines()->rowCount(), 2);
    // A line of the ticket: only its mark takes typing.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ((f.lines()->item(0, c)->flags() & Qt::ItemIsEditable) != 0, c == 0) << c;
    EXPECT_NE(f.lines()->editTriggers(), QAbstractItemView::NoEditTriggers);
    f.todo()->click();
    // "Grabar": the grid takes nothing more; "Nuevo" opens it again.
    f.grabar()->click();
    EXPECT_EQ(f.lines()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Edit triggers stop only a user's typing, and setText() still changes the cell. The form
    // itself must therefore disregard this change, which the count of printed items checks at the
    // end.
    f.lines()->item(1, 0)->setText(QString());
    f.nuevo()->click();
    EXPECT_NE(f.lines()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(f.lines()->rowCount(), 2);  // no line typed by hand beside the ticket's
    fx.printer.reply("@FACTCIERRA", {"00000010"});
    fx.ui.answer(Answer::Yes);
    f.generar()->click();
    int items = 0;
    // rfind with position 0 matches only at the start of the command, so it works as a prefix
    // test.
    for (const std::string& c : fx.printer.commands())
        items += c.rfind("@FACTITEM", 0) == 0 ? 1 : 0;
    EXPECT_EQ(items, 2);  // the mark cleared on the saved grid did not count
}

// Windows-1252 bytes as they are stored: PIÑA, ÑANDÚ.
const std::string kPina =
    "PI\xD1"
    "A";
// The literal is split because a hex escape takes in every hex digit after it: unsplit, "\xD1A"
// would be read as one character too large for a byte. The same holds for the literal above.
const std::string kNandu =
    "\xD1"
    "AND\xDA";
// The two leading spaces are part of the seven-character code. The stock record and the presale
// line share this constant so that the lookup matches.
const char* kNanduCode = "  10009";

void addNandu(const testing::ReturnsSite& site) {
    table::Table t = table::Table::open(site.file("STOCK"), stock::tables::stock());
    Record r = t.blankRecord();
    r.setString("CODIGO", kNanduCode);
    r.setString("NOMBRE", kNandu);
    r.setString("PRESENTA", "X 30 COMP");
    r.setString("LABORA", "BAG");
    // 45000 with two decimals is 450.00, the price the credit-note grid is expected to show when
    // this product is picked.
    r.setDecimal("PRECIO", Decimal(45000, 2));
    r.setInt("STOACT", 20);
    r.setInt("UNIDADES", 30);
    r.setString("SECCION", "F");
    r.setString("ESTADO", "H");
    r.setString("BAJAS", "0");
    t.append(r);
}

// A walk-in buyer PIÑA taking two packs of ÑANDÚ.
presale::PresaleSpec pinaBuysNandu(std::int64_t number) {
    presale::PresaleSpec s;
    s.number = number;
    s.pointDigit = 1;
    presale::Line l;
    l.product = kNanduCode;
    l.quantity = 2;
    s.lines = {l};
    // The buyer's name is given as stored bytes and not UTF-8, so the forms have to convert it
    // before showing it.
    s.typedBuyer = std::make_pair(kPina, std::string("SAN MARTIN 123"));
    return s;
}

TEST(frm_anulapreventa, ALineWhoseProductIsGoneIsShownAndItsStockReturnTold) {
    Fixture fx;
    fx.site.write(presale::onAccount(12, 1));
    {
        // The inner block closes this handle before the form opens the tables for itself.
        table::Table t = table::Table::open(fx.site.file("STOCK"), stock::tables::stock());
        t.scan([&](std::uint32_t n, const Record& r) {
            if (r.getString("CODIGO") == presale::products::kPerfume) {
                // Locking and deleting act on the table and not on the record passed in, so the
                // scan first moves to it. The lock is taken before the delete and released after
                // it.
                t.goTo(n);
                EXPECT_TRUE(t.lockRecord(n));
                t.deleteRecord();
                t.unlockRecord(n);
            }
            return true;
        });
    }
    frm_anulapreventa f;
    f.buscar()->click();
    f.siguiente()->click();
    ASSERT_EQ(f.lines()->rowCount(), 3);
    // The product's name is no longer in STOCK, so the line shows kNoEncontrado there. The line
    // itself still counts among the three.
    EXPECT_EQ(f.lines()->item(2, 2)->text(), QString::fromUtf8(kNoEncontrado));
    fx.ui.answer(Answer::Yes);
    f.procesar()->click();
    const auto told = fx.messages();
    // Searches all messages, since the notice about the missing product is not the last one told.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const std::string& m) {
        return m.find("D000001 no encontrado") != std::string::npos;
    }));
    // The missing product does not stop the cancellation: every line is marked "A", including the
    // one whose stock could not be returned.
    for (const Record& l : fx.site.rows("MOVIM"))
        EXPECT_EQ(l.getString("MOVEST"), "A");
    // The two products still there went back; the missing one wrote nothing.
    EXPECT_EQ(fx.site.rows("CRITICO").size(), 2u);
}

TEST(frm_anulapreventa, StoredBytesShowAsTheirLetters) {
    Fixture fx;
    addNandu(fx.site);
    fx.site.write(pinaBuysNandu(12));
    frm_anulapreventa f;
    f.buscar()->click();
    ASSERT_EQ(f.list()->rowCount(), 1);
    // Byte D1 has to be decoded as Windows-1252 to give Ñ. Read as UTF-8 it would be invalid and
    // the name would not match.
    EXPECT_EQ(f.list()->item(0, 5)->text(), QStringLiteral("PIÑA"));
    f.siguiente()->click();
    ASSERT_EQ(f.lines()->rowCount(), 1);
    EXPECT_EQ(f.lines()->item(0, 2)->text(), QStringLiteral("ÑANDÚ"));
}

TEST(frm_ncreditofisepson, StoredBytesShowAsTheirLettersAndATypedPrefixFindsThem) {
    Fixture fx;
    addNandu(fx.site);
    testing::Recorder log;
    const Presale p = fx.site.write(pinaBuysNandu(12));
    ASSERT_EQ(
        rekeyPrinted(fx.site.context(log), p, "B002", PrintOutcome::printed(123), ListCleanup::Keep)
            .status,
        CloseStatus::Done);
    {
        // This form lives in its own block, so it is gone before the ticket's lines are deleted
        // below.
        frm_ncreditofisepson f;
        f.buscar()->click();  // number 0: the tickets of the cash date
        ASSERT_EQ(f.list()->rowCount(), 1);
        EXPECT_EQ(f.list()->item(0, 5)->text(), QStringLiteral("PIÑA"));
        f.siguiente()->click();
        ASSERT_EQ(f.lines()->rowCount(), 1);
        EXPECT_EQ(f.lines()->item(0, 3)->text(), QStringLiteral("ÑANDÚ"));
    }
    // Without lines of its own the ticket is credited with lines typed by
    // hand, the product found by the first letters of its name.
    {
        table::Table m = table::Table::open(fx.site.file("MOVIM"), tables::movim());
        // Deletes every MOVIM record but leaves the ticket's header, so the search still finds the
        // ticket while Siguiente has no lines to load.
        m.scan([&](std::uint32_t n, const Record&) {
            m.goTo(n);
            EXPECT_TRUE(m.lockRecord(n));
            m.deleteRecord();
            m.unlockRecord(n);
            return true;
        });
    }
    frm_ncreditofisepson f;
    f.number()->setText(QStringLiteral("123"));
    f.buscar()->click();
    ASSERT_TRUE(f.siguiente()->isEnabled());
    EXPECT_EQ(f.list()->item(0, 5)->text(), QStringLiteral("PIÑA"));
    f.siguiente()->click();
    // With no lines loaded, Nuevo adds an empty row for typing. When the ticket has its own lines
    // it adds none.
    f.nuevo()->click();
    ASSERT_EQ(f.lines()->rowCount(), 1);
    // Queued before the text is set, because changing the cell starts the product search at once
    // and the pick list is answered within that call.
    fx.ui.pick(0);
    f.lines()->item(0, 3)->setText(QStringLiteral("ÑAN"));
    const auto picks = fx.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(picks.size(), 1u);
    // "ÑAN" must match the stored bytes D1 41 4E. A single entry shows that the prefix was
    // converted and that no other product matched.
    ASSERT_EQ(picks[0].entries.size(), 1);
    EXPECT_TRUE(picks[0].entries[0].startsWith(QStringLiteral("ÑANDÚ X 30 COMP")))
        << picks[0].entries[0].toStdString();
    // Picking the entry replaces the typed prefix with the full name and fills in the price from
    // the stock record.
    EXPECT_EQ(f.lines()->item(0, 3)->text(), QStringLiteral("ÑANDÚ"));
    EXPECT_EQ(f.lines()->item(0, 5)->text(), QStringLiteral("450.00"));
}

}  // namespace
}  // namespace korvex::invoicing::forms
