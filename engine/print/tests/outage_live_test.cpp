// What the engine does while the printer cannot be had: a port that does
// not open keeps the pre-sale pending and its trigger in place, is logged
// once when the outage starts and once when it ends, and shows in the status
// line until then; the next tick after the port comes back prints it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/tests/engine_site.h"
#include "engine/print/epson_procedure.h"
#include "engine/print/hasar_procedure.h"
#include "platform/extlib/fiscal_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;

void install(const EngineSite& site) {
    std::string command =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(OutageLive, APortThatDoesNotOpenKeepsTheTriggerUntilItOpens) {
    for (const char* sigla : {"EPU220", "HAS615"}) {
        SCOPED_TRACE(sigla);
        bool hasar = std::string(sigla) == "HAS615";
        EngineSite site(sigla, 3, 1);
        os::setPaths(site.mapper());
        install(site);
        std::string missing = (site.root() / "no-such-tty").string();
        ::setenv("KORVEX_COM1", missing.c_str(), 1);
        RecordingUi ui;
        RecordingLog log;
        Dispatcher d = Dispatcher::standard();
        if (hasar)
            addHasarProcedures(d, site.mapper(), extlib::libraryLoader(), "FUNES");
        else
            addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
        Engine engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
        ASSERT_TRUE(engine.start().ticking);

        site.write(presale::walkIn(57, 1));
        site.trigger(57);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(engine.tick(), TickResult::PortNotOpen);
        EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
        EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
                  (std::vector<Identity>{{"0X", "0001", 57}}));
        // No box waits for a person: the window's status line says it.
        EXPECT_TRUE(ui.told.empty());
        std::string message =
            "NO SE PUDO ABRIR EL PUERTO COM1 (" + missing + ": no existe): COMPROBANTE NO IMPRESO";
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0], "PREVENTA 0001-57 PENDIENTE: " + message);
        ASSERT_EQ(log.rows.size(), 1u);
        EXPECT_NE(log.rows[0].message.find(message), std::string::npos) << log.rows[0].message;

        sim::Simulator printer(hasar ? sim::Family::Hasar : sim::Family::Epson);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
        EXPECT_EQ(engine.tick(), TickResult::Closed);
        EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
        EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type, "04");
        ASSERT_EQ(log.rows.size(), 2u);
        EXPECT_EQ(log.rows[1].number, kErrFaultEnded);
        EXPECT_NE(log.rows[1].message.find(message), std::string::npos);
        ASSERT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(ui.shown[1], "");
        printer.stop();
    }
}

}  // namespace
}  // namespace korvex::engine::print
