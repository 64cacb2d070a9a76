/*
 * Runs a print profile over a sale built in memory and keeps each command it sends, so that tests
 * can compare exact text. A test starts from walkIn(), lets customer(), insurer() and coinsurer()
 * fill in further fields of the same object, and puts its lines into a Doc. Doc::print scripts the
 * answers to the close commands, bundles everything into a Sale and hands it to runDocument with
 * the recording loader. Results are then read back from the printer, ui and log of that Doc, so
 * separate runs need separate Docs.
 */
#pragma once
// What the golden tests of the print procedures share: a loaded pre-sale to
// shape, its lines, a recording printer, and recorders for what the runner
// tells and logs.
#include <string>
#include <vector>

#include "engine/core/line_expression.h"
#include "engine/print/runner.h"
#include "platform/extlib/testing/recording_printer.h"

namespace korvex::engine::print::testing {

using table::Decimal;
// Both bytes are named strings to be joined with +. Written inline, a hex escape swallows the hex
// digits after it: "\xF4" followed directly by CTA would be read as F4C.
inline const std::string D = "\x7F";
inline const std::string F4 = "\xF4";

// The text must be a valid decimal, since the parsed result is dereferenced unchecked.
inline Decimal dec(const char* text) {
    return *Decimal::parse(text);
}

class Ui : public EngineUi {
  public:
    void tell(std::string_view text, Notice) override { told.emplace_back(text); }
    void tellTitled(std::string_view title, std::string_view text) override {
        // Titled messages share the list with plain ones, as "title: text".
        told.push_back(std::string(title) + ": " + std::string(text));
    }
    void note(std::string_view text) override { noted.emplace_back(text); }
    std::vector<std::string> told;
    std::vector<std::string> noted;
};

class Log : public shell::ErrorLog {
  public:
    void record(const shell::ErrorRecord& row) override {
        rows.push_back(row.proced + " " + std::to_string(row.number) + " " + row.message);
    }
    std::vector<std::string> rows;
};

// The tax is a fixed 2.10, the 21% contained in a price of 12.10 (10.00 + 2.10). It does not
// follow the price argument.
inline SaleLine line(const char* presenta, const char* nombre, const char* price, bool taxed,
                     int quantity = 1) {
    SaleLine l;
    l.presenta = presenta;
    l.nombre = nombre;
    l.movpun = dec(price);
    l.moviva = taxed ? dec("2.10") : Decimal();
    l.movcant = Decimal::fromInt(quantity);
    return l;
}

// A walk-in sale without customer, insurer or card.
inline LoadedPresale walkIn() {
    LoadedPresale p;
    p.wdianro = 57;
    p.wdiaptem = "0001";
    p.tip = "0X";
    p.fef = "20261226";
    p.idiatipdto = "I";
    p.idiafac = " ";
    p.wvencod = "01";
    p.wvennom = "PEREZ JUAN          ";
    return p;
}

// The trailing blanks and the two spellings of the tax number are deliberate input for the
// trimming and formatting under test.
inline void customer(LoadedPresale& p, const char* code, int vatClass) {
    p.cdcl = code;
    p.wclinom = "FARMACIA DEL CENTRO SA        ";
    p.wclidom = "AV. SAN MARTIN 1234           ";
    p.wcliloc = "ROSARIO";
    p.wclitrab = "HOSPITAL";
    p.wclicuit = "30-12.345.678-9";
    p.wcliiva = vatClass;
    p.wclieme = "N";
    p.idiacui = "30123456789  ";
}

// The amounts are set by hand for a 12.10 sale: 40% is 4.84, which leaves 7.26. Other prices do
// not change them.
inline void insurer(LoadedPresale& p, const char* code = "123", int placopi = 1) {
    p.cdmu = code;
    p.nommut = "OBRA SOCIAL DE LOS EMPLEADOS";
    p.forma1 = "M";
    p.vist = "PLAN GENERAL";
    p.porc = dec("40");
    p.placopi = placopi;
    p.wvmtos = dec("4.84");
    p.wvmafi = dec("7.26");
    p.numero1 = "A-778899";
    p.nombre1 = "GOMEZ MARIA";
    p.nroaut = "  5544";
}

inline void coinsurer(LoadedPresale& p) {
    p.cdmu2 = "456";
    p.nommut2 = "COSEGURO MUTUAL";
    p.vist2 = "COMPLEMENTARIO";
    p.porc2 = dec("10");
    p.wvmtos2 = dec("1.21");
}

// The printer, and one run of a profile over it.
struct Doc {
    extlib::testing::RecordingPrinter printer;
    Ui ui;
    Log log;
    std::vector<SaleLine> lines;
    std::string puntov = "2";
    SiteLines site;

    // Closes give number 123 unless the test scripted them first.
    PrintOutcome print(const Profile& profile, const LoadedPresale& p) {
        printer.reply("@FACTCIERRA", {"00000123"});
        printer.reply("@TIQUECIERRA", {"00000123"});
        printer.reply("@CloseFiscalReceipt", {"00000123"});
        Sale s{p, lines, "COM1", puntov, site};
        return runDocument(profile, s, printer.loader(), ui, log);
    }
    std::vector<std::string> commands() const { return printer.commands(); }
    // The fields of the first command sent with this name (after the name).
    std::vector<std::string> fieldsOf(const std::string& name) const {
        // Compares the whole name up to the first bar, so a shorter name does not match a longer
        // command.
        for (const std::string& c : printer.commands())
            if (c.substr(0, c.find('|')) == name)
                return split(c);
        return {};
    }
    static std::vector<std::string> split(const std::string& c) {
        // Index 0 is the first field after the name. Empty fields are kept, so positions hold:
        // "@X|C||" gives "C", "" and "". A command without a bar gives an empty vector.
        std::vector<std::string> f;
        std::size_t at = c.find('|');
        while (at != std::string::npos) {
            std::size_t next = c.find('|', at + 1);
            f.push_back(
                c.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        return f;
    }
    // A prefix is enough, so a test can leave out the fields it does not care about.
    bool sent(const std::string& prefix) const {
        for (const std::string& c : printer.commands())
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

}  // namespace korvex::engine::print::testing
