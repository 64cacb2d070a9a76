// Prints the driver figures, one "name: value unit" line each: a 20-item
// class-A invoice (the command texts the invoicing sends) through the loaded
// epsonlink module to the simulated printer on a pseudo-terminal, paced at
// 9600 baud with a printing time per line. The lower bound is what the line
// and the printer need: every byte on the wire both ways at 10 bits per byte,
// plus the printing waits the printer itself makes (replayed from what it
// received). Usage: bench_driver [line-ms]  (default 40)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/extlib/library.h"
#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/core.h"
#include "tools/fiscalsim/simulator.h"

using Clock = std::chrono::steady_clock;
using korvex::extlib::Library;
using korvex::extlib::Value;
namespace sim = korvex::fiscalsim;

namespace {

constexpr int kBaud = 9600;

std::vector<std::string> invoiceTexts() {
    const std::string del = "\x7F";
    std::vector<std::string> t;
    t.push_back("@SINCRO");
    t.push_back(
        "@FACTABRE|T|C|A|1|P|17|I|I|FARMACIA CENTRAL SRL     -000123|AV. SIEMPRE "
        "VIVA 742|CUIT|30123456789|N|CIUDAD|HOSPITAL ITALIANO|VTA.CONTADO|Ven.:01-PEREZ "
        "JUA|\xF4"
        "CONTADO|C|");
    static const char* names[] = {
        "IBUPROFENO 400", "AMOXICILINA 500", "PARACETAMOL 1G", "OMEPRAZOL 20",    "LORATADINA 10",
        "ENALAPRIL 10",   "ATENOLOL 50",     "METFORMINA 850", "SIMVASTATINA 20", "DICLOFENAC 75"};
    for (int i = 0; i < 20; ++i) {
        char price[16];
        std::snprintf(price, sizeof price, "%.2f", 3.5 + i * 4.25);
        t.push_back("@FACTITEM|X 20 COMP|" + std::string(i % 3 ? "1.00" : "2.00") + "|" + price +
                    "|.2100|M|0001|0.000000|" + del + "|" + names[i % 10] + "|" + del +
                    "|00000000");
    }
    t.push_back("@FACTSUBTOTAL|N|SUB TOTAL");
    t.push_back("@FACTPAGO|Dto Farmacia|  12.50|D");
    t.push_back("@FACTCIERRA|T|A|FINAL");
    t.push_back("@ABRECAJON1");
    t.push_back("@ABRECAJON2");
    return t;
}

// Hex byte runs of one direction in the simulator's byte log.
std::vector<std::string> runs(const std::string& log, const char* direction) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(direction, 0) != 0)
            continue;
        std::istringstream hex(line.substr(3));
        std::string bytes;
        for (std::string h; hex >> h;)
            bytes.push_back(static_cast<char>(std::stoul(h, nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int lineMs = argc > 1 ? std::atoi(argv[1]) : 40;
    korvex::testing::TempDir dir;
    sim::Options o;
    o.baud = kBaud;
    o.lineMs = lineMs;
    o.byteLogPath = (dir / "bytes.log").string();
    sim::Simulator printer(sim::Family::Epson, o);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);

    std::unique_ptr<Library> lib = Library::loadFile(EPSONLINK_MODULE);
    std::vector<Value> open = {Value::character("COM1"), Value::integerValue(kBaud)};
    Value handle = lib->call("FP_OPEN", open);
    if (handle.integer < 0) {
        std::fprintf(stderr, "FP_OPEN failed: %d\n", handle.integer);
        return 1;
    }

    std::vector<std::string> texts = invoiceTexts();
    int failures = 0;
    auto t0 = Clock::now();
    for (const std::string& text : texts) {
        std::vector<Value> args = {Value::character(text)};
        if (lib->call("FP_WRITE", args).integer != 0 && text != "@SINCRO")
            ++failures;
    }
    double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    std::vector<Value> close = {handle};
    lib->call("FP_CLOSE", close);
    lib->release();
    long invoice = printer.lastNumber("invoice_A");
    printer.stop();

    // The bytes both ways, and the printer's own waits for what it received.
    std::string log = korvex::testing::readFile(dir / "bytes.log");
    std::size_t wire = 0;
    sim::CoreOptions co;
    co.lineMs = lineMs;
    sim::Core replay(sim::Family::Epson, co);
    long printingMs = 0;
    for (const std::string& r : runs(log, "rx ")) {
        wire += r.size();
        for (const sim::Emission& e : replay.receive(r))
            printingMs += e.delayMs;
    }
    for (const std::string& r : runs(log, "tx "))
        wire += r.size();
    double wireMs = wire * 10.0 * 1000.0 / kBaud;
    double boundMs = wireMs + printingMs;

    std::printf("driver_invoice_commands: %zu\n", texts.size());
    std::printf("driver_invoice_failed_commands: %d\n", failures);
    std::printf("driver_invoice_number: %ld\n", invoice);
    std::printf("driver_line_ms: %d ms\n", lineMs);
    std::printf("driver_wire_bytes: %zu bytes\n", wire);
    std::printf("driver_wire_time: %.1f ms\n", wireMs);
    std::printf("driver_printing_time: %ld ms\n", printingMs);
    std::printf("driver_lower_bound: %.1f ms\n", boundMs);
    std::printf("driver_invoice_total: %.1f ms\n", totalMs);
    std::printf("driver_ratio: %.3f\n", totalMs / boundMs);
    return failures == 0 && invoice > 0 ? 0 : 1;
}
