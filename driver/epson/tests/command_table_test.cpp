// The epsonlink command table on a Driver of the test's own: every command
// name's frame written out field by field, aliases and case, the refused
// names, @PAUSE, @PONEPREFERENCIA and the cancel branches of @SINCRO against
// a scripted printer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/testing/memory_port.h"
#include "driver/epson/command_table.h"
#include "platform/os/clock.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver::epson {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;

const std::string DEL = "\x7F";
const std::string Z17 = "00000000000000000";

// A frame as the printer must see it, from its command byte and fields:
// STX, SEQ, the command, FS before each field, ETX, then the byte sum from
// STX through ETX in at least four upper-case hex digits.
std::string frame(std::uint8_t command, const std::vector<std::string>& fields,
                  std::uint8_t seq = 0x41) {
    std::string f = {'\x02', static_cast<char>(seq), static_cast<char>(command)};
    for (const std::string& field : fields)
        f += '\x1C' + field;
    f += '\x03';
    unsigned sum = 0;
    for (char c : f)
        sum += static_cast<unsigned char>(c);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", sum);
    return f + digits;
}

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(b, sizeof b, "%02X", c);
            out += std::string("\\") + b;
        }
    }
    return out;
}

int answered(Driver&) {
    return 0;
}

// A driver with the epsonlink table on an in-memory COM1. The sequence bytes
// alternate 0x41, 0x42, ... so that the first frame carries 0x41.
struct Bench {
    explicit Bench(ExchangeFn exchange = &answered) : d(epsonTraits(), commandTable(), exchange) {
        line = korvex::driver::testing::installMemoryPort(d.serial());
        d.serial().openSerialPort("COM1", 9600);
        d.frame().setRandomSource([this] { return draws++ % 2 == 0 ? 0x41u : 0x42u; });
        d.log().setLogFile((dir / "trace.log").c_str());
        d.log().trace(1);
    }
    std::string written() const { return std::string(line->written.begin(), line->written.end()); }
    std::string logged() const {
        return std::filesystem::exists(dir / "trace.log") ? readFile(dir / "trace.log") : "";
    }
    TempDir dir;
    Driver d;
    std::shared_ptr<korvex::driver::testing::MemoryPort::Line> line;
    unsigned draws = 0;
};

TEST(EpsonTable, HoldsTheFortyFiveNamesInOrder) {
    const char* names[] = {
        "@ESTADO",         "@CIERRE",         "@AUDITORIAF",      "@AUDITORIAZ",
        "@TIQUEABRE",      "@TIQUETEXTO",     "@TIQUEITEM",       "@TIQUESUBTOTAL",
        "@TIQUEPAGO",      "@TIQUECIERRA",    "@TIQUECANCEL",     "@TIQUECANCELA",
        "@NOFISABRE",      "@NOFISITEM",      "@NOFISCIERRA",     "@DNFHTARJETADECREDITO",
        "@DNFHOBRASOCIAL", "@PREFERENCIA",    "@PONEPREFERENCIA", "@LEEPREFERENCIA",
        "@ELIGEESTACION",  "@CORTAPAPEL",     "@AVANZATIQUE",     "@AVANZAAUDIT",
        "@AVANZAAMBOS",    "@AVANZAHOJA",     "@PONEFECHORA",     "@PIDEFECHORA",
        "@ENCABEZADO",     "@PONEENCABEZADO", "@PIDEENCABEZADO",  "@ABRECAJON1",
        "@ABRECAJON2",     "@FACTABRE",       "@FACTITEM",        "@FACTSUBTOTAL",
        "@FACTPAGO",       "@FACTPERCEP",     "@FACTCIERRA",      "@CIERREZ",
        "@CIERREX",        "@PAUSE",          "@SINCRO",          "@FACTCANCEL",
        "@FACTCANCELA",
    };
    auto table = commandTable();
    ASSERT_EQ(table.size(), std::size(names) + 1);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_NE(table[i].handler, nullptr) << names[i];
    }
    EXPECT_EQ(table.back().name, nullptr);
    // The aliases share one handler.
    auto handler = [&](const char* n) { return Bench().d.findCommand(n)->handler; };
    EXPECT_EQ(handler("@TIQUECANCEL"), handler("@TIQUECANCELA"));
    EXPECT_EQ(handler("@ENCABEZADO"), handler("@PONEENCABEZADO"));
    EXPECT_EQ(handler("@FACTCANCEL"), handler("@FACTCANCELA"));
}

struct FrameCase {
    std::string text;
    std::string expected;
};

// Every name with a frame: with all its fields, with fields missing (absent
// texts go as DEL, bytes as 0x7F, numbers as zeros of their width) and with
// fields beyond the builder's, which are not read.
const std::vector<FrameCase>& frameCases() {
    static const std::vector<FrameCase> cases = {
        // 0x2A: B NPCAD
        {"@ESTADO|N",
         "\x02\x41\x2A\x1C\x4E\x03"
         "00DA"},  // the frame spelled out in full
        {"@ESTADO", frame(0x2A, {DEL})},
        {"@ESTADO|D|Z", frame(0x2A, {"D"})},
        // 0x39: B ZX, R
        {"@CIERRE|X|P", frame(0x39, {"X", "P"})},
        {"@CIERRE|Z", frame(0x39, {"Z", DEL})},
        {"@CIERRE|Z|P|Q", frame(0x39, {"Z", "P"})},
        // 0x3A: S6, S6, R (an Epson text longer than its maximum goes whole)
        {"@AUDITORIAF|240101|240131|T", frame(0x3A, {"240101", "240131", "T"})},
        {"@AUDITORIAF|240101", frame(0x3A, {"240101", DEL, DEL})},
        {"@AUDITORIAF|2401011|240131|T|X", frame(0x3A, {"2401011", "240131", "T"})},
        // 0x3B: I4, I4, R (integers modulo 65536)
        {"@AUDITORIAZ|         1|        12|d", frame(0x3B, {"0001", "0012", "d"})},
        {"@AUDITORIAZ|5", frame(0x3B, {"0005", "0000", DEL})},
        {"@AUDITORIAZ|123456|2|T|9", frame(0x3B, {"57920", "0002", "T"})},
        // 0x40: B CG
        {"@TIQUEABRE|C", frame(0x40, {"C"})},
        {"@TIQUEABRE", frame(0x40, {DEL})},
        {"@TIQUEABRE|G|X", frame(0x40, {"G"})},
        // 0x41: S30
        {"@TIQUETEXTO|IBUPROFENO 400", frame(0x41, {"IBUPROFENO 400"})},
        {"@TIQUETEXTO", frame(0x41, {DEL})},
        {"@TIQUETEXTO|A|B", frame(0x41, {"A"})},
        // 0x42: S20, D8/3, D9/2, D4/4, B MmRr, I5, D8/8, D17/8
        {"@TIQUEITEM|X 20 COMP|2|12.50|.2100|M|1|0.000000|0",
         frame(0x42,
               {"X 20 COMP", "00002000", "000001250", "2100", "M", "00001", "00000000", Z17})},
        {"@TIQUEITEM|ASPIRINA",
         frame(0x42, {"ASPIRINA", "00000000", "000000000", "0000", DEL, "00000", "00000000", Z17})},
        {"@TIQUEITEM|A|1|1|.21|m|2|0.5|1.25|EXTRA",
         frame(0x42, {"A", "00001000", "000000100", "2100", "m", "00002", "50000000",
                      "00000000125000000"})},
        // 0x43: R, S25
        {"@TIQUESUBTOTAL|P|SUBTOTAL", frame(0x43, {"P", "SUBTOTAL"})},
        {"@TIQUESUBTOTAL", frame(0x43, {DEL, DEL})},
        {"@TIQUESUBTOTAL|P|X|Y", frame(0x43, {"P", "X"})},
        // 0x44: S35, D9/2, B CTtDR
        {"@TIQUEPAGO|Dto FCIA|2.50|D", frame(0x44, {"Dto FCIA", "000000250", "D"})},
        {"@TIQUEPAGO|EFECTIVO", frame(0x44, {"EFECTIVO", "000000000", DEL})},
        {"@TIQUEPAGO|EFECTIVO|100|T|Z", frame(0x44, {"EFECTIVO", "000010000", "T"})},
        // 0x45: B TP
        {"@TIQUECIERRA|T", frame(0x45, {"T"})},
        {"@TIQUECIERRA", frame(0x45, {DEL})},
        {"@TIQUECIERRA|P|Q", frame(0x45, {"P"})},
        // 0x44 with fixed values; no field is read
        {"@TIQUECANCEL", frame(0x44, {"CANCELADO", "000000000", "C"})},
        {"@TIQUECANCELA", frame(0x44, {"CANCELADO", "000000000", "C"})},
        {"@TIQUECANCELA|OTRO|12|T", frame(0x44, {"CANCELADO", "000000000", "C"})},
        // 0x48, 0x49 S40, 0x4A B TP
        {"@NOFISABRE", frame(0x48, {})},
        {"@NOFISABRE|X", frame(0x48, {})},
        {"@NOFISITEM|LINEA DE TEXTO", frame(0x49, {"LINEA DE TEXTO"})},
        {"@NOFISITEM", frame(0x49, {DEL})},
        {"@NOFISITEM|A|B", frame(0x49, {"A"})},
        {"@NOFISCIERRA|T", frame(0x4A, {"T"})},
        {"@NOFISCIERRA", frame(0x4A, {DEL})},
        {"@NOFISCIERRA|P|T", frame(0x4A, {"P"})},
        // 0x4F form 01: S20 S20 S23 S6, five S20, D11/2, eight S20, three B of P and DEL
        {"@DNFHTARJETADECREDITO|VISA|4509|CUPON|123456|a|b|c|d|e|123.45|f|g|h|i|j|k|l|m|P|\x7F|P",
         frame(0x4F,
               {"01", "VISA", "4509", "CUPON", "123456", "a", "b", "c", "d", "e", "00000012345",
                "f",  "g",    "h",    "i",     "j",      "k", "l", "m", "P", DEL, "P"})},
        {"@DNFHTARJETADECREDITO|VISA",
         frame(0x4F, {"01", "VISA", DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, "00000000000",
                      DEL,  DEL,    DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL})},
        {"@DNFHTARJETADECREDITO|1|2|3|4|5|6|7|8|9|1|11|12|13|14|15|16|17|18|P|P|P|X|Y",
         frame(0x4F, {"01", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8", "9", "00000000100",
                      "11", "12", "13", "14", "15", "16", "17", "18", "P", "P", "P"})},
        // 0x4F form 02: thirteen S20, five B of P and DEL (an N is sent as it is)
        {"@DNFHOBRASOCIAL|1|2|3|4|5|6|7|8|9|10|11|12|13|P|N|P|N|P",
         frame(0x4F, {"02", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                      "P", "N", "P", "N", "P"})},
        {"@DNFHOBRASOCIAL|OSDE", frame(0x4F, {"02", "OSDE", DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL,
                                              DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL})},
        {"@DNFHOBRASOCIAL|1|2|3|4|5|6|7|8|9|10|11|12|13|P|P|P|P|P|Q",
         frame(0x4F, {"02", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                      "P", "P", "P", "P", "P"})},
        // 0x5A: seven S16
        {"@PREFERENCIA|a|b|c|d|e|f|g", frame(0x5A, {"a", "b", "c", "d", "e", "f", "g"})},
        {"@PREFERENCIA|a", frame(0x5A, {"a", DEL, DEL, DEL, DEL, DEL, DEL})},
        {"@PREFERENCIA|a|b|c|d|e|f|g|h", frame(0x5A, {"a", "b", "c", "d", "e", "f", "g"})},
        // its own frame: field 1 the command byte in hex, then every field up to the first absent
        // one
        {"@PONEPREFERENCIA|5A|UNO|DOS", frame(0x5A, {"UNO", "DOS"})},
        {"@PONEPREFERENCIA|0x15B", frame(0x5B, {})},
        {"@PONEPREFERENCIA|5C|A||B|C", frame(0x5C, {"A"})},
        {"@PONEPREFERENCIA|5D|TEXTO DE MAS DE DIECISEIS",
         frame(0x5D, {"TEXTO DE MAS DE DIECISEIS"})},
        // 0x5B: B P, B DP, R
        {"@LEEPREFERENCIA|P|D|x", frame(0x5B, {"P", "D", "x"})},
        {"@LEEPREFERENCIA", frame(0x5B, {DEL, DEL, DEL})},
        {"@LEEPREFERENCIA|P|P|1|2", frame(0x5B, {"P", "P", "1"})},
        // 0x5C: B D, B P, B P, B U, B O
        {"@ELIGEESTACION|D|P|P|U|O", frame(0x5C, {"D", "P", "P", "U", "O"})},
        {"@ELIGEESTACION|D", frame(0x5C, {"D", DEL, DEL, DEL, DEL})},
        {"@ELIGEESTACION|D|P|P|U|O|X", frame(0x5C, {"D", "P", "P", "U", "O"})},
        // no fields
        {"@CORTAPAPEL", frame(0x4B, {})},
        {"@CORTAPAPEL|X", frame(0x4B, {})},
        // 0x50-0x53: I2
        {"@AVANZATIQUE|3", frame(0x50, {"03"})},
        {"@AVANZATIQUE", frame(0x50, {"00"})},
        {"@AVANZATIQUE|123|4", frame(0x50, {"123"})},
        {"@AVANZAAUDIT|3", frame(0x51, {"03"})},
        {"@AVANZAAUDIT", frame(0x51, {"00"})},
        {"@AVANZAAUDIT|12|4", frame(0x51, {"12"})},
        {"@AVANZAAMBOS|3", frame(0x52, {"03"})},
        {"@AVANZAAMBOS", frame(0x52, {"00"})},
        {"@AVANZAAMBOS|7|4", frame(0x52, {"07"})},
        {"@AVANZAHOJA|3", frame(0x53, {"03"})},
        {"@AVANZAHOJA", frame(0x53, {"00"})},
        {"@AVANZAHOJA|9|4", frame(0x53, {"09"})},
        // 0x58: S6, S6; 0x59 no fields
        {"@PONEFECHORA|240501|103000", frame(0x58, {"240501", "103000"})},
        {"@PONEFECHORA", frame(0x58, {DEL, DEL})},
        {"@PONEFECHORA|240501|103000|X", frame(0x58, {"240501", "103000"})},
        {"@PIDEFECHORA", frame(0x59, {})},
        {"@PIDEFECHORA|X", frame(0x59, {})},
        // 0x5D: I5, S40 (0xF4 is a valid first byte and goes unchanged)
        {"@PONEENCABEZADO|14|\xF4"
         "CONTADO",
         frame(0x5D, {"00014",
                      "\xF4"
                      "CONTADO"})},
        {"@PONEENCABEZADO|5", frame(0x5D, {"00005", DEL})},
        {"@PONEENCABEZADO|5|                    |X",
         frame(0x5D, {"00005", "                    "})},
        {"@ENCABEZADO|1|FARMACIA", frame(0x5D, {"00001", "FARMACIA"})},
        {"@ENCABEZADO", frame(0x5D, {"00000", DEL})},
        {"@ENCABEZADO|1|A|B", frame(0x5D, {"00001", "A"})},
        // 0x5E: I5
        {"@PIDEENCABEZADO|11", frame(0x5E, {"00011"})},
        {"@PIDEENCABEZADO", frame(0x5E, {"00000"})},
        {"@PIDEENCABEZADO|11|12", frame(0x5E, {"00011"})},
        // drawers
        {"@ABRECAJON1", frame(0x7B, {})},
        {"@ABRECAJON1|X", frame(0x7B, {})},
        {"@ABRECAJON2", frame(0x7C, {})},
        {"@ABRECAJON2|X", frame(0x7C, {})},
        // 0x60: B FTRM (F as T), B CS, B ABC, B 12345, B FPA, S2, B IRNEM, B IRNEMF, S80, S80,
        // S6, S11, B BN, five S80, B CG. An empty field reads as absent.
        {"@FACTABRE|T|C|A|1|P|17|I|I|FARMACIA SA -00012||CUIT|30123456789|N|ROSARIO|TALLER|"
         "VTA.CTA.CTE.|Ven.:01-PEREZ|\xF4"
         "CONTADO|C|",
         frame(0x60, {"T", "C", "A", "1", "P", "17", "I", "I", "FARMACIA SA -00012", DEL, "CUIT",
                      "30123456789", "N", "ROSARIO", "TALLER", "VTA.CTA.CTE.", "Ven.:01-PEREZ",
                      "\xF4"
                      "CONTADO",
                      "C"})},
        {"@FACTABRE|F|C|B|1|P|17|I|F|CONSUMIDOR FINAL|\x7F|DNI|00000000|N|a|b|c|d|e|G",
         frame(0x60, {"T", "C", "B", "1", "P", "17", "I", "F", "CONSUMIDOR FINAL", DEL, "DNI",
                      "00000000", "N", "a", "b", "c", "d", "e", "G"})},
        {"@FACTABRE|F", frame(0x60, {"T", DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL, DEL,
                                     DEL, DEL, DEL, DEL, DEL, DEL, DEL})},
        {"@FACTABRE|M|S|C|2|A|1|E|E|n|d|CUIT|1|B|1|2|3|4|5|C|X",
         frame(0x60, {"M", "S", "C", "2", "A", "1", "E", "E", "n", "d", "CUIT", "1", "B", "1", "2",
                      "3", "4", "5", "C"})},
        // 0x62: S80, D8/3, D9/2, D4/4, B MmRr, I5, D8/8, three S40, D4/4, D17/8
        {"@FACTITEM|X 20 COMP|1.00|10.33|.2100|M|0001|0.000000|\x7F|IBUPROFENO 400|\x7F|"
         "00000000|1.5",
         frame(0x62, {"X 20 COMP", "00001000", "000001033", "2100", "M", "00001", "00000000", DEL,
                      "IBUPROFENO 400", DEL, "0000", "00000000150000000"})},
        // the callers' eleven-field item line: the last field goes as seventeen zeros
        {"@FACTITEM|X 20 COMP|1.00|10.33|.2100|M|0001|0.000000|\x7F|IBUPROFENO 400|\x7F|00000000",
         frame(0x62, {"X 20 COMP", "00001000", "000001033", "2100", "M", "00001", "00000000", DEL,
                      "IBUPROFENO 400", DEL, "0000", Z17})},
        {"@FACTITEM|\x7F|1|1.03|.2100|R|0001|0.000000|\x7F|\x7F|\x7F|\x7F|00000000|EXTRA",
         frame(0x62, {DEL, "00001000", "000000103", "2100", "R", "00001", "00000000", DEL, DEL, DEL,
                      "0000", Z17})},
        // 0x63: R, S29
        {"@FACTSUBTOTAL|N|SUB TOTAL", frame(0x63, {"N", "SUB TOTAL"})},
        {"@FACTSUBTOTAL", frame(0x63, {DEL, DEL})},
        {"@FACTSUBTOTAL|N|SUB TOTAL|X", frame(0x63, {"N", "SUB TOTAL"})},
        // 0x64: S25, D12/2, B CTtDR
        {"@FACTPAGO|Dto Farmacia|  12.50|D", frame(0x64, {"Dto Farmacia", "000000001250", "D"})},
        {"@FACTPAGO|T.O Social: 40.00", frame(0x64, {"T.O Social: 40.00", "000000000000", DEL})},
        {"@FACTPAGO|T.Afiliado:|1234.567|T|X", frame(0x64, {"T.Afiliado:", "000000123456", "T"})},
        // 0x66: S25, R, D10/2
        {"@FACTPERCEP|IIBB|O|15.75", frame(0x66, {"IIBB", "O", "0000001575"})},
        {"@FACTPERCEP|IIBB", frame(0x66, {"IIBB", DEL, "0000000000"})},
        {"@FACTPERCEP|IIBB|O|15.75|X", frame(0x66, {"IIBB", "O", "0000001575"})},
        // 0x65: B FTRM (F as T), B ABC, S15
        {"@FACTCIERRA|T|A|FINAL", frame(0x65, {"T", "A", "FINAL"})},
        {"@FACTCIERRA|F|B|FINAL", frame(0x65, {"T", "B", "FINAL"})},
        {"@FACTCIERRA", frame(0x65, {DEL, DEL, DEL})},
        {"@FACTCIERRA|M|A|FINAL|X", frame(0x65, {"M", "A", "FINAL"})},
        // 0x39 with fixed values; no field is read
        {"@CIERREZ", frame(0x39, {"Z", "P"})},
        {"@CIERREZ|P", frame(0x39, {"Z", "P"})},
        {"@cierrez", frame(0x39, {"Z", "P"})},
        {"@CIERREX", frame(0x39, {"X", "P"})},
        {"@CIERREX|P", frame(0x39, {"X", "P"})},
        // with nothing open the recovery asks for the status once
        {"@SINCRO", frame(0x2A, {"N"})},
        {"@sincro", frame(0x2A, {"N"})},
        {"@SINCRO|X", frame(0x2A, {"N"})},
        // 0x64 with fixed values; no field is read
        {"@FACTCANCEL", frame(0x64, {"CANCELADO", "000000000000", "C"})},
        {"@FACTCANCELA", frame(0x64, {"CANCELADO", "000000000000", "C"})},
        {"@FactCancela|OTRO|5|T", frame(0x64, {"CANCELADO", "000000000000", "C"})},
    };
    return cases;
}

TEST(EpsonTable, EveryNameSendsItsFrame) {
    for (const FrameCase& c : frameCases()) {
        Bench b;
        EXPECT_EQ(b.d.ProcessCommand(c.text.c_str()), 0) << hex(c.text);
        EXPECT_EQ(hex(b.written()), hex(c.expected)) << hex(c.text);
    }
}

TEST(EpsonTable, EveryNameWithAFrameIsCovered) {
    std::set<std::string> covered;
    for (const FrameCase& c : frameCases()) {
        std::string name = c.text.substr(0, c.text.find('|'));
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        covered.insert(name);
    }
    for (const CommandEntry& e : commandTable()) {
        if (e.name && std::string(e.name) != "@PAUSE") {
            EXPECT_TRUE(covered.count(e.name)) << e.name;
        }
    }
}

TEST(EpsonTable, FieldsOutsideTheirSetAreLoggedAndSent) {
    Bench b;
    EXPECT_EQ(b.d.ProcessCommand("@ESTADO"), 0);
    EXPECT_NE(b.logged().find("*Error* CampoByte"), std::string::npos) << b.logged();
    EXPECT_NE(b.logged().find("valido es: NPCAD"), std::string::npos) << b.logged();

    Bench n;
    EXPECT_EQ(n.d.ProcessCommand("@DNFHOBRASOCIAL|1|2|3|4|5|6|7|8|9|10|11|12|13|P|N|P|N|P"), 0);
    EXPECT_NE(n.logged().find("param: N"), std::string::npos) << n.logged();
    EXPECT_NE(n.written().find("\x1CN\x1CP\x1CN\x1CP\x03"), std::string::npos);

    Bench t;  // an Epson text longer than its maximum is sent whole, with a warning
    EXPECT_EQ(t.d.ProcessCommand("@FACTCIERRA|T|A|MUCHO MAS QUE QUINCE"), 0);
    EXPECT_NE(t.logged().find("*Warning* -> CampoString"), std::string::npos) << t.logged();
    EXPECT_EQ(t.written(), frame(0x65, {"T", "A", "MUCHO MAS QUE QUINCE"}));
}

TEST(EpsonTable, PonePreferenciaWithoutCommandByteSendsNothing) {
    for (const char* text : {"@PONEPREFERENCIA", "@PONEPREFERENCIA||A",
                             "@PONEPREFERENCIA|\x7F"
                             "5A|A"}) {
        Bench b;
        b.d.reply().setStatus(0x0080, 0x0600);
        EXPECT_EQ(b.d.ProcessCommand(text), -1) << hex(text);
        EXPECT_TRUE(b.line->written.empty()) << hex(text);
        EXPECT_EQ(b.d.reply().fiscalStatus(), 0x0600);
    }
}

TEST(EpsonTable, RefusedNamesSendNothing) {
    for (const char* text : {" @SINCRO", "@SINCRO2", "@TICKECIERRA", "@PONERENCABEZADO|5|X",
                             "@SINCRO ", "", "|@SINCRO"}) {
        Bench b;
        EXPECT_EQ(b.d.ProcessCommand(text), -3) << hex(text);
        EXPECT_TRUE(b.line->written.empty()) << hex(text);
    }
    // Without a port every text is refused with -1 before the lookup.
    Driver d(epsonTraits(), commandTable(), &answered);
    for (const char* text : {"@SINCRO", "@TICKECIERRA", "@PAUSE|10"}) {
        EXPECT_EQ(d.ProcessCommand(text), -1) << text;
    }
    Bench b;
    EXPECT_EQ(b.d.ProcessCommand(nullptr), -1);
}

// A printer scripted in the exchange: it answers the last frame sent the way
// the far side would, and records which exchange fails.
struct ScriptedPrinter {
    std::uint16_t fiscal = 0x0600;  // the word answered to every status request
    std::string kind;               // field 3 of the answer to 0x2A D; "" for none
    std::string closeNumber = "00000042";
    int failCall = -1;  // this exchange (0-based) gives -1
    int calls = 0;
};
ScriptedPrinter* gPrinter = nullptr;

int scripted(Driver& d) {
    ScriptedPrinter& p = *gPrinter;
    auto f = d.frame().bytes();
    std::uint8_t command = f[2];
    std::string body = "0080\x1C";
    char word[8];
    std::snprintf(word, sizeof word, "%04X", command == 0x2A ? p.fiscal : 0x0600);
    body += word;
    if (command == 0x2A && f.size() > 4 && f[4] == 'D' && !p.kind.empty())
        body += "\x1C" + p.kind;
    if (command == 0x45 || command == 0x65)
        body += "\x1C" + p.closeNumber;
    body +=
        "\x03"
        "0000";
    d.reply().setStatus(0x0080, command == 0x2A ? p.fiscal : 0x0600);
    d.reply().setText(body);
    return p.calls++ == p.failCall ? -1 : 0;
}

TEST(EpsonSincro, CancelsWhatIsOpenByItsKind) {
    const std::string askN = frame(0x2A, {"N"}, 0x41);
    const std::string askD = frame(0x2A, {"D"}, 0x42);
    struct Case {
        const char* what;
        std::uint16_t fiscal;
        std::string kind;
        int failCall;
        std::string frames;
        int result;
    } cases[] = {
        {"nothing open", 0x0600, "N", -1, askN, 0},
        {"nothing open, status fails", 0x0600, "N", 0, askN, -1},
        {"ticket", 0x3600, "T", -1,
         askN + askD + frame(0x44, {"CANCELADO", "000000000", "C"}, 0x41), 0},
        {"invoice", 0x3600, "F", -1,
         askN + askD + frame(0x64, {"CANCELADO", "000000000000", "C"}, 0x41), 0},
        {"invoice as I", 0x3600, "I", -1,
         askN + askD + frame(0x64, {"CANCELADO", "000000000000", "C"}, 0x41), 0},
        {"invoice on the slip", 0x4600, "F", -1,
         askN + askD + frame(0x64, {"CANCELADO", "000000000000", "C"}, 0x41), 0},
        {"non-fiscal", 0x2600, "O", -1, askN + askD + frame(0x4A, {"T"}, 0x41), 0},
        {"non-fiscal as H", 0x2600, "H", -1, askN + askD + frame(0x4A, {"T"}, 0x41), 0},
        {"unknown kind", 0x3600, "N", -1, askN + askD, 0},
        {"no kind field", 0x3600, "", -1, askN + askD, 0},
        {"open, first status fails", 0x3600, "T", 0, askN, -1},
        {"open, second status fails", 0x3600, "T", 1, askN + askD, -1},
        {"cancel refused", 0x3600, "F", 2,
         askN + askD + frame(0x64, {"CANCELADO", "000000000000", "C"}, 0x41), 0},
    };
    for (const Case& c : cases) {
        ScriptedPrinter printer{c.fiscal, c.kind, "", c.failCall};
        gPrinter = &printer;
        Bench b(&scripted);
        EXPECT_EQ(b.d.ProcessCommand("@SINCRO"), c.result) << c.what;
        EXPECT_EQ(hex(b.written()), hex(c.frames)) << c.what;
    }
    gPrinter = nullptr;
}

TEST(EpsonSincro, UnknownNameKeepsThePreviousCloseNumber) {
    ScriptedPrinter printer;
    gPrinter = &printer;
    Bench b(&scripted);
    ASSERT_EQ(b.d.ProcessCommand("@TIQUECIERRA|T"), 0);
    std::size_t sent = b.line->written.size();
    char field[64];
    ASSERT_EQ(b.d.reply().GetResultField(3, field, sizeof field), 0);
    EXPECT_STREQ(field, "00000042");

    EXPECT_EQ(b.d.ProcessCommand("@TICKECIERRA"), -3);
    EXPECT_EQ(b.line->written.size(), sent);
    ASSERT_EQ(b.d.reply().GetResultField(3, field, sizeof field), 0);
    EXPECT_STREQ(field, "00000042");
    gPrinter = nullptr;
}

// Records the sleeps instead of sleeping.
struct FakeClock : korvex::os::Clock {
    std::uint32_t tickMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override {
        slept.push_back(ms);
        now_ += ms;
    }
    korvex::os::DateTime now() override { return {}; }
    std::vector<std::uint32_t> slept;
    std::uint32_t now_ = 0;
};

TEST(EpsonPause, WaitsSendsNothingAndKeepsTheReply) {
    FakeClock clock;
    korvex::os::setClock(&clock);
    ScriptedPrinter printer;
    gPrinter = &printer;
    Bench b(&scripted);
    ASSERT_EQ(b.d.ProcessCommand("@FACTCIERRA|T|A|FINAL"), 0);
    std::string reply = b.d.reply().text();
    std::size_t sent = b.line->written.size();

    EXPECT_EQ(b.d.ProcessCommand("@PAUSE|500"), 0);
    EXPECT_EQ(b.d.ProcessCommand("@pause"), 0);     // absent: no wait
    EXPECT_EQ(b.d.ProcessCommand("@PAUSE|-5"), 0);  // a negative wait is none, not weeks
    EXPECT_EQ(clock.slept, std::vector<std::uint32_t>({500}));
    EXPECT_EQ(b.line->written.size(), sent);
    EXPECT_EQ(b.d.reply().text(), reply);
    EXPECT_EQ(printer.calls, 1);
    korvex::os::setClock(nullptr);
    gPrinter = nullptr;
}

}  // namespace
}  // namespace korvex::driver::epson
