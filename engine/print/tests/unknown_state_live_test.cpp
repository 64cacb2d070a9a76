// A close whose answer is lost, or answered "no paper", on an EPU220 and a
// HAS615 site: the engine's tick over the installed driver and the simulated
// printer. The printer may hold the document, so the pre-sale stays pending,
// the attempt is recorded in the table of documents of unknown state, and a
// second trigger prints nothing until korvex settles it: with the number on
// the paper (re-keyed as a printed close) or as not printed (cleared, then
// printed once).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/tests/engine_site.h"
#include "engine/print/epson_procedure.h"
#include "engine/print/hasar_procedure.h"
#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/presale_view.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/extlib/fiscal_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;

struct Model {
    const char* sigla;
    sim::Family family;
    const char* item;       // the fault line held for the first item
    const char* closeLine;  // the same for the close
};

const Model kModels[] = {
    {"EPU220", sim::Family::Epson, "on 42,62", "on 45,65"},
    {"HAS615", sim::Family::Hasar, "on 42", "on 45,81"},
};

int documents(const sim::Simulator& printer) {
    int n = 0;
    for (const std::string& l : printer.journal())
        n += l.find("\"type\":\"document\"") != std::string::npos &&
             l.find("\"status\":\"closed\"") != std::string::npos;
    return n;
}

bool told(const RecordingUi& ui, const std::string& text) {
    for (const Told& t : ui.told)
        if (t.text == text)
            return true;
    return false;
}

// One site with the driver installed and the simulator on COM1.
struct LiveSite {
    explicit LiveSite(const Model& m) : model(m), site(m.sigla, 3, 1), printer(m.family) {
        os::setPaths(site.mapper());
        std::string install =
            "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
        EXPECT_EQ(std::system(install.c_str()), 0);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
        site.write(presale::walkIn(57, 1));
    }
    TickResult tick(RecordingUi& ui, RecordingLog& log) {
        site.trigger(57);
        Dispatcher d = Dispatcher::standard();
        addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
        addHasarProcedures(d, site.mapper(), extlib::libraryLoader(), "FUNES");
        Engine engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
        EXPECT_TRUE(engine.start().ticking);
        return engine.tick();
    }
    // korvex's view of the same data folder, opened afresh as its list does.
    invoicing::VoucherFolder folder() const {
        return {&site.mapper(), std::string(presale::kDataFolder)};
    }
    std::optional<invoicing::UnknownDocument> record() const {
        std::vector<invoicing::UnknownDocument> all = invoicing::allUnknown(folder());
        EXPECT_LE(all.size(), 1u);
        if (all.empty())
            return std::nullopt;
        return all.front();
    }
    std::vector<Identity> headers() const {
        return site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO");
    }

    Model model;
    EngineSite site;
    sim::Simulator printer;
};

TEST(UnknownStateLive, NoPaperOnAnItemIsNotPrintedAndRecordsNothing) {
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.sigla);
        LiveSite s(m);
        s.printer.control(std::string(m.item) + " status printer 4000");
        RecordingUi ui;
        RecordingLog log;
        EXPECT_EQ(s.tick(ui, log), TickResult::NotClosed);
        EXPECT_TRUE(told(ui, "Bit 15 Impresora sin Papel"));
        EXPECT_EQ(s.headers(), (std::vector<Identity>{{"0X", "0001", 57}}));
        EXPECT_FALSE(s.record());
        EXPECT_EQ(documents(s.printer), 0);
    }
}

TEST(UnknownStateLive, NoPaperOnTheCloseLeavesItPendingAndRecorded) {
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.sigla);
        LiveSite s(m);
        s.printer.control(std::string(m.closeLine) + " status printer 4000");
        RecordingUi ui;
        RecordingLog log;
        EXPECT_EQ(s.tick(ui, log), TickResult::NotClosed);
        EXPECT_TRUE(told(ui, "Bit 15 Impresora sin Papel"));
        EXPECT_TRUE(told(ui, fiscal::kStateUnknown));
        EXPECT_EQ(s.headers(), (std::vector<Identity>{{"0X", "0001", 57}}));
        std::optional<invoicing::UnknownDocument> r = s.record();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->printer, m.sigla);
        EXPECT_EQ(r->program, invoicing::kProgramEngine);
        EXPECT_TRUE(fiscal::ft_isbiton(r->words.printer, 14)) << r->words.text();
    }
}

// The answer of the close is lost after the printer closed the document.
// Returns the number the printer gave it.
long loseTheClose(LiveSite& s) {
    s.printer.control(std::string(s.model.closeLine) + " lose 9");
    RecordingUi ui;
    RecordingLog log;
    EXPECT_EQ(s.tick(ui, log), TickResult::NotClosed);
    EXPECT_TRUE(told(ui, fiscal::kStateUnknown));
    EXPECT_EQ(documents(s.printer), 1);
    EXPECT_EQ(s.headers(), (std::vector<Identity>{{"0X", "0001", 57}}));
    return s.printer.lastNumber("invoice_B");
}

TEST(UnknownStateLive, ALostCloseIsRecordedOnceAndASecondTriggerPrintsNothing) {
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.sigla);
        LiveSite s(m);
        loseTheClose(s);
        // Seen by korvex at once, from the table as the engine left it.
        std::optional<invoicing::UnknownDocument> r = s.record();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->presale.id, (invoicing::VoucherId{"0X", "0001", 57}));
        EXPECT_EQ(r->presale.date, kToday);
        EXPECT_EQ(r->letter, 'B');
        EXPECT_EQ(r->sentDate, kToday);

        RecordingUi ui;
        RecordingLog log;
        EXPECT_EQ(s.tick(ui, log), TickResult::Unsettled);
        EXPECT_TRUE(told(ui, invoicing::unknownStateNotice(57)));
        ASSERT_FALSE(log.rows.empty());
        EXPECT_EQ(log.rows.back().number, kErrUnknownState);
        EXPECT_EQ(documents(s.printer), 1);
        EXPECT_EQ(s.headers(), (std::vector<Identity>{{"0X", "0001", 57}}));
        EXPECT_TRUE(s.record());
    }
}

class TellingOperator : public invoicing::printing::Operator {
  public:
    void tell(const invoicing::printing::Notice& n) override { texts.push_back(n.text); }
    std::vector<std::string> texts;
};

class Reporter : public shell::ErrorLog {
  public:
    void record(const shell::ErrorRecord& r) override { rows.push_back(r); }
    std::vector<shell::ErrorRecord> rows;
};

// korvex's pending form on the same pre-sale: shown, then settled.
struct Korvex {
    explicit Korvex(const LiveSite& s) {
        invoicing::printing::PendingRow row;
        row.date = kToday;
        row.type = "0X";
        row.point = "0001";
        row.number = 57;
        row.customer = "    ";
        invoicing::printing::ShowOutcome o = invoicing::printing::showPresale(
            s.folder(), row, invoicing::ListMode::FromVouchers, s.site.root() / "mimovim.dbf");
        EXPECT_TRUE(o.shown);
        if (o.shown)
            shown = *o.shown;
        ctx.close.folder = s.folder();
        ctx.close.reporter = &reporter;
        ctx.close.where = "frm_preventa.Facturar";
        ctx.loader = extlib::libraryLoader();
        ctx.op = &op;
    }
    invoicing::printing::ShownPresale shown;
    TellingOperator op;
    Reporter reporter;
    invoicing::printing::FacturarContext ctx;
};

TEST(UnknownStateLive, KorvexSettlesItWithTheNumberOnThePaperOrAsNotPrinted) {
    using invoicing::printing::FacturarStatus;
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.sigla);
        {
            // "Sí": the number typed from the paper re-keys it as a printed close.
            LiveSite s(m);
            const long number = loseTheClose(s);
            Korvex k(s);
            std::optional<invoicing::UnknownDocument> held = s.record();
            ASSERT_TRUE(held);
            EXPECT_EQ(invoicing::printing::settlePrinted(k.ctx, k.shown, *held, "12a", 3).status,
                      FacturarStatus::BadNumber);
            EXPECT_EQ(s.headers(), (std::vector<Identity>{{"0X", "0001", 57}}));
            invoicing::printing::FacturarResult r = invoicing::printing::settlePrinted(
                k.ctx, k.shown, *held, std::to_string(number), 3);
            EXPECT_EQ(r.status, FacturarStatus::Printed);
            ASSERT_TRUE(r.rekey);
            EXPECT_EQ(r.rekey->status, invoicing::CloseStatus::Done);
            EXPECT_EQ(s.headers(), (std::vector<Identity>{{"04", "B003", number}}));
            for (const Identity& line : s.site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
                EXPECT_EQ(line, (Identity{"04", "B003", number}));
            EXPECT_FALSE(s.record());
            EXPECT_EQ(documents(s.printer), 1);
        }
        {
            // "No": the record is cleared and the next print is the only one more.
            LiveSite s(m);
            loseTheClose(s);
            Korvex k(s);
            EXPECT_TRUE(invoicing::printing::clearForReprint(k.ctx, k.shown));
            EXPECT_FALSE(s.record());
            s.printer.control("reset");  // the line is sound again
            RecordingUi ui;
            RecordingLog log;
            EXPECT_EQ(s.tick(ui, log), TickResult::Closed);
            EXPECT_EQ(documents(s.printer), 2);
            EXPECT_EQ(s.headers(),
                      (std::vector<Identity>{{"04", "B003", s.printer.lastNumber("invoice_B")}}));
        }
    }
}

}  // namespace
}  // namespace korvex::engine::print
