// frm_preventa offscreen over the recording printer: the closes that print
// nothing ("Estado" after the login, the site without a fiscal printer) and
// the empty list; "Facturar" on a pre-sale whose document's state is unknown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "invoicing/core/printing/settle.h"
#include "invoicing/core/printing/tests/fixture_tables.h"
#include "invoicing/core/unknown_documents.h"
#include "invoicing/forms/frm_preventa.h"
#include "invoicing/forms/print_services.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "shell/forms/login_gate.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace korvex::invoicing::forms {
namespace {

using extlib::testing::RecordingPrinter;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using printing::testing::identities;
using printing::testing::voucherBytes;

using LogRecorder = test_support::RecordingLog;

// Runs frm_preventa against a temporary fixture site, with a recording printer and scripted
// answers in place of the device and the operator. The form reaches paths, print services,
// interaction and login through process-wide settings, so a FormSite is built before the form and
// destroyed after it, when its destructor takes its services, interaction and login runner out
// again. A test writes its pre-sales, constructs the form, which loads the pending list, opens a
// row with showFirst and presses a button. The outcome is then read from three sides: the voucher
// tables, the commands the printer received and the messages shown.
struct FormSite {
    explicit FormSite(const presale::FixtureOptions& o = {}) : mapper(dir.path()) {
        os::setPaths(mapper);
        presale::createFixtureSite(mapper, o);
        before = setPrintServices({printer.loader(), &log});
        korvex::forms::setInteraction(&ui);
    }
    ~FormSite() {
        // The runner set by a test captures that test's locals by reference, so it must not
        // outlive them.
        shell::forms::setLoginRunner({});
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before);
    }
    // The folder points at this site's mapper and is valid only while the site lives.
    VoucherFolder folder() const { return {&mapper, std::string(presale::kDataFolder)}; }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.title.toStdString() + " | " + s.text.toStdString());
        return out;
    }
    // Declared before `mapper`, which is initialised from dir.path(); members are built in the
    // order of declaration.
    korvex::testing::TempDir dir;
    os::PathMapper mapper;
    RecordingPrinter printer;
    LogRecorder log;
    ScriptedInteraction ui;
    PrintServices before;
};

// Leaves the form on page 1, where "Facturar" and "Estado" act on the pre-sale of the first row.
void showFirst(frm_preventa& form) {
    form.list()->setCurrentRow(0);
    form.visualiza()->click();
    ASSERT_EQ(form.pages()->currentIndex(), 1);
}

TEST(frm_preventa, EstadoClosesAsNoDocumentOnlyAfterALoginWithRight22) {
    struct Case {
        const char* what;
        bool granted;
        std::vector<int> rights;
        std::vector<std::string> told;
        bool closed;
    };
    const Case cases[] = {
        {"granted with right 22", true, {1, 22}, {}, true},
        {"granted without it",
         true,
         {1},
         {"MENSAJES DEL SISTEMA | Usuario sin Autorización"},
         false},
        {"refused", false, {}, {}, false},
    };
    for (const Case& c : cases) {
        FormSite site;
        presale::writePresale(presale::Site{site.mapper}, presale::onAccount(30, 1));
        // Takes the place of the login dialog: it checks which dialog was asked for and leaves the
        // login result in the public variables, where the form looks for the grant and the rights.
        shell::forms::setLoginRunner([&](shell::LoginDialog dialog, QWidget*) {
            EXPECT_EQ(dialog, shell::LoginDialog::IAccesoUsuarios);
            korvex::forms::publicVariables().setLogin(c.granted, "01", c.rights);
        });
        frm_preventa form;
        showFirst(form);
        // Taken with the pre-sale already on screen, so a difference later can come only from
        // "Estado".
        const auto before = voucherBytes(site.folder());
        form.estado()->click();
        // A refused login adds no message of the form's own; the missing right is told only when
        // the login was granted without 22.
        EXPECT_EQ(site.messages(), c.told) << c.what;
        EXPECT_EQ(form.pages()->currentIndex(), 0) << c.what;
        EXPECT_FALSE(form.facturar()->isEnabled()) << c.what;
        EXPECT_TRUE(site.printer.calls().empty()) << c.what;
        if (c.closed) {
            // The close keeps point 0001 and number 30 and sets type 0I, in the header and in the
            // three lines alike.
            EXPECT_EQ(identities(site.folder(), "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 30),
                      std::vector<std::string>{"0I 0001 30"});
            EXPECT_EQ(identities(site.folder(), "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 30),
                      std::vector<std::string>(3, "0I 0001 30"));
            EXPECT_TRUE(form.pending().empty()) << c.what;
        } else {
            // Compares the raw bytes of the tables, so even a field rewritten without changing the
            // identity would show.
            EXPECT_EQ(voucherBytes(site.folder()), before) << c.what;
            EXPECT_EQ(form.pending().size(), 1u) << c.what;
        }
    }
}

TEST(frm_preventa, SiteWithoutAFiscalPrinterClosesWithoutPrintingKeepingTheNumber) {
    presale::FixtureOptions o;
    o.sigla = "MATRIZ";
    // With this mode the list takes the rows of tmpdia without narrowing them to one point, which
    // puts both pre-sales numbered 31 on it.
    o.listMode = 'N';
    FormSite site(o);
    presale::writePresale(presale::Site{site.mapper}, presale::onAccount(31, 1));
    // Shares number 31 with the pre-sale above, so a close that looked for the number alone would
    // touch this one too.
    presale::writePresale(presale::Site{site.mapper}, presale::walkIn(31, 3));  // same number
    frm_preventa form;
    ASSERT_EQ(form.pending().size(), 2u);  // tmpdia as it stands: both points
    showFirst(form);
    form.facturar()->click();
    EXPECT_TRUE(site.printer.calls().empty());
    EXPECT_TRUE(site.messages().empty());
    // Closed without a printer, the voucher becomes type 04 of point 0000 and keeps 31. DIARIO
    // still holds pre-sale 31 of point 0003, so the point is passed to pick out the closed one.
    EXPECT_EQ(identities(site.folder(), "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 31, "0000"),
              std::vector<std::string>{"04 0000 31"});
    EXPECT_EQ(identities(site.folder(), "CTACLI", "CTATIP", "CTAPTEM", "CTANRO", 31),
              std::vector<std::string>{"04 0000 31"});
    // The other point's pre-sale of the same number stays listed.
    ASSERT_EQ(form.pending().size(), 1u);
    EXPECT_EQ(form.pending()[0].point, "0003");
}

TEST(frm_preventa, AnEmptyListHasNothingToShow) {
    FormSite site;
    frm_preventa form;
    // Ten characters is the length of a full date such as 26/12/2026; the cash date is shown even
    // with nothing to list.
    EXPECT_EQ(form.fechaCaja()->text().size(), 10);
    form.visualiza()->click();
    EXPECT_EQ(site.messages(),
              std::vector<std::string>{"MENSAJE DEL SISTEMA | NO EXISTE PREVENTA PARA VISUALIZAR"});
    EXPECT_EQ(form.pages()->currentIndex(), 0);
}

// The list opens wide enough for its headings, "Razon Social" takes the
// spare width rather than "Vend", and the lines grid is headed in words, not
// field names. Writes the two pages to the build folder.
TEST(frm_preventa, ListAndLinesOpenReadableWithTheirHeadings) {
    FormSite site;
    presale::writePresale(presale::Site{site.mapper}, presale::onAccount(30, 1));
    presale::writePresale(presale::Site{site.mapper}, presale::insured(31, 1, false));
    frm_preventa form;
    form.show();
    // The 200 extra pixels are the spare width whose distribution is checked below.
    form.resize(form.sizeHint().width() + 200, form.sizeHint().height());
    // Lets the pending resize and layout events run; section sizes read earlier could be those
    // before the resize.
    QApplication::processEvents();
    QHeaderView* head = form.list()->horizontalHeader();
    const QFontMetrics fm = head->fontMetrics();
    for (int c = 0; c < head->count(); ++c) {
        const QString heading =
            form.list()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(head->sectionSize(c), fm.horizontalAdvance(heading)) << heading.toStdString();
    }
    // Position plus size is the right edge of "Vend"; within the viewport, it is seen without
    // scrolling sideways.
    EXPECT_LE(head->sectionPosition(6) + head->sectionSize(6), form.list()->viewport()->width());
    EXPECT_GT(head->sectionSize(5), 2 * head->sectionSize(6));  // Razon Social, Vend
    ASSERT_TRUE(form.grab().save(QStringLiteral(KORVEX_TEST_BINARY_DIR "/frm_preventa_list.png")));

    showFirst(form);
    QApplication::processEvents();
    QStringList headings;
    for (int c = 0; c < form.lines()->model()->columnCount(); ++c)
        headings
            << form.lines()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Compares the whole list, so a column added, dropped or moved fails as well as a renamed one.
    EXPECT_EQ(headings, (QStringList{"Item", "Cant", "Producto", "Presentacion", "Precio", "Dto",
                                     "Cobertura"}));
    ASSERT_TRUE(form.grab().save(QStringLiteral(KORVEX_TEST_BINARY_DIR "/frm_preventa_lines.png")));
}

// Counts the close commands sent, a refused one included. rfind from position 0 matches only at
// the start of the command, and the comparison adds 0 or 1.
std::int64_t closes(const RecordingPrinter& p) {
    std::int64_t n = 0;
    for (const std::string& c : p.commands())
        n += c.rfind("@FACTCIERRA", 0) == 0;
    return n;
}

// Points into the form's own list, so the result must not be kept across an action that reloads
// it. Null when the number is not listed.
const printing::PendingRow* row(const frm_preventa& form, std::int64_t number) {
    for (const printing::PendingRow& r : form.pending())
        if (r.number == number)
            return &r;
    return nullptr;
}

// The pre-sale's close refused once: marked on the list as of unknown state.
void leaveUnknown(FormSite& site, frm_preventa& form) {
    // The refusal holds for one close only. The reply set after it serves the next close, which
    // then succeeds with number 123.
    site.printer.refuse("@FACTCIERRA", 0x4000, 0x0020, 1);
    showFirst(form);
    form.facturar()->click();
    site.printer.reply("@FACTCIERRA", {"00000123"});
    ASSERT_NE(row(form, 41), nullptr);
    EXPECT_EQ(row(form, 41)->settle, "ESTADO DESCONOCIDO");
    EXPECT_EQ(form.list()->model()->data(form.list()->model()->index(0, 7)).toString(),
              QStringLiteral("ESTADO DESCONOCIDO"));
    // This refused close is the first of the totals the cases expect: 1 when nothing more is
    // printed, 2 when it is printed again.
    ASSERT_EQ(closes(site.printer), 1);
}

TEST(frm_preventa, FacturarOnADocumentOfUnknownStateAsksWhetherItPrinted) {
    using korvex::forms::Answer;
    struct Case {
        const char* what;
        Answer printed;  // Sí, No, Esc (Cancel)
        std::vector<std::optional<QString>> typed;
        std::int64_t closes;              // in all
        std::vector<std::string> header;  // of the pre-sale's number
        bool audited;
    };
    // In the "Sí" case "12a" is not a number, so the form has to ask again and take 123. After
    // "Sí" and "No" no voucher is left under number 41; after Esc it stays as 0X 0001 41.
    const Case cases[] = {
        {"Esc", Answer::Cancel, {}, 1, {"0X 0001 41"}, false},
        {"Sí and the number on the paper",
         Answer::Yes,
         {QStringLiteral("12a"), QStringLiteral("123")},
         1,
         {},
         false},
        {"No: printed once more", Answer::No, {}, 2, {}, true},
    };
    for (const Case& c : cases) {
        FormSite site;
        // Created empty here, so its record count at the end tells whether settling the document
        // was audited.
        table::Table::create(site.mapper.mapFile("\\oldsys\\prg\\dbf\\audi", ".dbf"),
                             shell::tables::audi());
        presale::writePresale(presale::Site{site.mapper}, presale::walkIn(41, 1));
        frm_preventa form;
        leaveUnknown(site, form);
        // Answers are queued before the click because the questions are asked, and answered,
        // inside it.
        site.ui.answer(c.printed);
        for (const std::optional<QString>& t : c.typed)
            site.ui.text(t);
        showFirst(form);
        form.facturar()->click();
        // Fails if a queued answer was left over, for instance if "12a" had been accepted and 123
        // not asked for.
        EXPECT_TRUE(site.ui.scriptDone()) << c.what;
        std::vector<Shown> asked = site.ui.shown(Shown::Kind::Message);
        bool question = false;
        // Other messages may be shown besides, so one item with both the three buttons and the
        // exact question is enough.
        for (const Shown& s : asked)
            question |= s.buttons == korvex::forms::Buttons::YesNoCancel &&
                        s.text == QString::fromUtf8(printing::kAskPrinted);
        EXPECT_TRUE(question) << c.what;
        EXPECT_EQ(closes(site.printer), c.closes) << c.what;
        EXPECT_EQ(identities(site.folder(), "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 41), c.header)
            << c.what;
        if (c.printed == Answer::Yes) {
            // The typed number becomes the voucher's: type 04, point B002, number 123, with no
            // second close sent.
            EXPECT_EQ(identities(site.folder(), "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 123),
                      std::vector<std::string>{"04 B002 123"})
                << c.what;
        }
        // Esc decides nothing, so the pre-sale stays listed for another attempt; both other
        // answers take it off.
        EXPECT_EQ(row(form, 41) != nullptr, c.printed == Answer::Cancel) << c.what;
        table::Table audi =
            table::Table::open(site.mapper.mapFile("\\oldsys\\prg\\dbf\\audi", ".dbf"));
        ASSERT_EQ(audi.recCount(), c.audited ? 1u : 0u) << c.what;
        if (c.audited) {
            audi.goTo(1);
            // Character fields come padded to their width, hence the trim before comparing.
            EXPECT_EQ(table::trim(audi.getString("AUDPRO")), printing::kSettleAuditProc);
            EXPECT_EQ(audi.getString("AUDCOD"), printing::kSettleAuditCode);
            // The audit row carries the number of the pre-sale, 41, not the 123 of the printed
            // invoice.
            EXPECT_EQ(audi.getDecimal("AUDNRO").toInt64(), 41);
        }
    }
}

}  // namespace
}  // namespace korvex::invoicing::forms
