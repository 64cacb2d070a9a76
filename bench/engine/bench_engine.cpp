// How long a dropped trigger waits for the engine: pre-sales dropped one
// after another on a simulated TM-U220 paced as a real one (9600 baud, 40 ms
// a printed line), taken by the engine window (its folder watcher and its
// timer at 800 ms). For each, the time from the trigger written to the
// pre-sale re-keyed, against the printer's own time for the document: the
// time its driver exchange took (the wire at 9600 baud and the printing,
// plus the driver's own work, which is small). Prints the median and the
// worst ratio.
//
// Before any Qt header: the simulator has a member named like Qt's `emit`.
#include "tools/fiscalsim/simulator.h"
//
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/forms/rudizadacalT.h"
#include "engine/print/epson_procedure.h"
#include "platform/forms/interaction.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace {

using namespace korvex;
using Clock = std::chrono::steady_clock;

class NullLog : public shell::ErrorLog {
  public:
    void record(const shell::ErrorRecord& r) override {
        std::fprintf(stderr, "logged: %s %ld %s\n", r.proced.c_str(), r.number, r.message.c_str());
    }
};

// The Epson procedure, timed around its printing.
class Timed : public engine::PrintProcedure {
  public:
    Timed(std::unique_ptr<engine::PrintProcedure> inner, double* seconds)
        : inner_(std::move(inner)), seconds_(seconds) {}
    void print(engine::PrintContext& ctx) override {
        auto t0 = Clock::now();
        inner_->print(ctx);
        *seconds_ = std::chrono::duration<double>(Clock::now() - t0).count();
    }

  private:
    std::unique_ptr<engine::PrintProcedure> inner_;
    double* seconds_;
};

// The fiscal headers so far (a re-keyed pre-sale takes the printer's number).
int fiscalHeaders(const std::filesystem::path& diario) {
    table::Table t = table::Table::open(diario);
    int n = 0;
    for (bool on = t.first(); on; on = t.next())
        n += t.getString("DIATIP") == "04";
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int count = argc > 1 ? std::atoi(argv[1]) : 20;
    QApplication app(argc, argv);

    std::filesystem::path root = std::filesystem::current_path() / "bench_engine_site";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    os::PathMapper mapper(root);
    os::setPaths(mapper);
    presale::FixtureOptions fo;
    fo.sigla = "EPU220";
    fo.puntov = 3;
    fo.pprevta = 1;
    presale::createFixtureSite(mapper, fo);
    std::string install =
        "'" INSTALL_DRIVERS "' '" + root.string() + "' '" BUILD_DIR "' > /dev/null";
    if (std::system(install.c_str()) != 0) {
        std::fprintf(stderr, "bench_engine: the drivers could not be installed\n");
        return 1;
    }
    fiscalsim::Options so;
    so.baud = 9600;
    so.lineMs = 40;
    fiscalsim::Simulator printer(fiscalsim::Family::Epson, so);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);

    forms::ScriptedInteraction answers;
    forms::setInteraction(&answers);
    NullLog log;
    double printSeconds = 0;
    engine::Dispatcher epson;
    engine::print::addEpsonProcedures(epson, mapper, extlib::libraryLoader(), {});
    engine::forms::rudizadacalT::Options o;
    o.dispatcher.add("EPU220", [&] {
        return std::make_unique<Timed>(epson.procedureFor("EPU220"), &printSeconds);
    });
    engine::forms::rudizadacalT window(mapper, log, std::move(o));
    window.start();
    if (!window.ticking()) {
        std::fprintf(stderr, "bench_engine: the engine did not start\n");
        return 1;
    }
    std::filesystem::path diario =
        mapper.mapFile(std::string(presale::kDataFolder) + "\\DIARIO", ".dbf");

    std::vector<double> ratios;
    presale::Site site{mapper};
    for (int i = 0; i < count; ++i) {
        std::int64_t number = 100 + i;
        presale::writePresale(site, presale::walkIn(number, 1));
        // Let the previous cycle's last tick pass, as a counter would.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 150)
            app.processEvents(QEventLoop::AllEvents, 5);
        printSeconds = 0;
        auto t0 = Clock::now();
        presale::writeTrigger(mapper, fo.triggerFolder, number);
        QElapsedTimer waited;
        waited.start();
        while (!(printSeconds > 0 && !window.inCycle() && fiscalHeaders(diario) == i + 1)) {
            if (waited.elapsed() > 60000) {
                std::fprintf(stderr, "bench_engine: pre-sale %lld not re-keyed\n",
                             static_cast<long long>(number));
                return 1;
            }
            app.processEvents(QEventLoop::AllEvents, 1);
        }
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        ratios.push_back(seconds / printSeconds);
    }
    std::sort(ratios.begin(), ratios.end());
    double median = ratios.size() % 2
                        ? ratios[ratios.size() / 2]
                        : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("engine_drop_to_rekey_ratio_median: %.3f x\n", median);
    std::printf("engine_drop_to_rekey_ratio_worst: %.3f x\n", ratios.back());
    window.close();
    printer.stop();
    forms::setInteraction(nullptr);
    std::filesystem::remove_all(root);
    return 0;
}
