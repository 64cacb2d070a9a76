/*
 * Builds a throwaway site on disk and points the program's global services at it, then puts them
 * back when the site is destroyed. A test creates the site before its form, adds rows and scripts
 * answers in ui, runs the form, and reads the outcome from the work folder, the logged errors and
 * the recorded messages. Because paths, interaction, titles, error handler and report folders are
 * shared by the whole process, one site at a time may be alive, and it has to outlive the forms
 * that use it.
 */
#pragma once
// A site for the stock forms' tests: a root with the data folder
// \oldsys\prg\dbf (STOCK, TABLA with title lines and sections, DESCUENT,
// SYS_ERR) and the work folder \korvex\data, the program-wide path mapping
// and interaction pointed at it, the error log installed, and listings
// reading the shipped layouts.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/listing.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::stock::forms::testing {

// Tests fill this by position, as in {"      1", "ABB", "NADA", "F", 0, 3, 10}, and leave the tail
// to the defaults. Reordering the fields would change the meaning of those lists, and among the
// integers the compiler would not notice.
struct StockRow {
    std::string codigo;
    std::string labora = "ABB";
    std::string nombre = "PRODUCTO";
    std::string seccion = "F";
    // Closed packs, loose units and units per pack, in that order.
    std::int64_t stoact = 0, stofra = 0, unidades = 10;
    // Price in hundredths: 1000 is stored as 10.00.
    std::int64_t precioCents = 1000;
    bool deleted = false;
};

// Constant heading lines, so that pages compared with stored texts do not depend on any setup of
// the machine.
class FixedTitles : public korvex::forms::TitleLineSource {
  public:
    korvex::forms::TitleLines read() override {
        return {"FARMACIA CENTRAL", "AV. SIEMPRE VIVA 123", "CUIT 30-12345678-9"};
    }
};

class StockSite {
  public:
    StockSite() {
        // Has to come first: program paths such as \oldsys\prg\dbf, used for the error log below,
        // lead into the temporary folder through this mapping.
        os::setPaths(os::PathMapper(dir.path()));
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(work);
        table::Table::create(data / "STOCK.DBF", tables::stock());
        table::Table::create(data / "TABLA.DBF", shell::tables::tabla());
        table::Table::create(data / "SYS_ERR.DBF", shell::tables::sysErr());
        table::Table::create(data / "DESCUENT.DBF", tables::descuent());
        // The last character of the key is the section letter kept in SECCION. This name has 27
        // characters, long enough to show the cuts to 12 in the pick list and to 25 in the name
        // box.
        code("SEC", "00000F", "FARMACIA GENERAL DE LA CASA");
        code("SEC", "00000P", "PERFUMERIA");
        // Each setter hands back what was installed before, which the destructor needs to restore
        // it.
        before = korvex::forms::setInteraction(&ui);
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
        beforeTitles = korvex::forms::setTitleLineSource(&titles);
        beforeFolders = korvex::forms::listingServices().reportFolders;
        korvex::forms::listingServices().reportFolders = {
            std::filesystem::path(KORVEX_TEST_SOURCE_DIR) / "reports"};
    }
    // The body runs before the members are destroyed, so ui and titles are unhooked while they
    // still exist. The error handler is cleared and the paths return to the default root, whatever
    // they were before the site.
    ~StockSite() {
        korvex::forms::listingServices().reportFolders = beforeFolders;
        korvex::forms::setTitleLineSource(beforeTitles);
        korvex::forms::setErrorHandler({});
        korvex::forms::setInteraction(before);
        os::setPaths(os::PathMapper(os::defaultRoot()));
    }

    void code(const std::string& tabcod, const std::string& tabren, const std::string& tabdat) {
        table::Table t = table::Table::open(data / "TABLA.DBF", shell::tables::tabla());
        table::Record r = t.blankRecord();
        r.setString("TABCOD", tabcod);
        r.setString("TABREN", tabren);
        r.setString("TABDAT", tabdat);
        t.append(r);
    }
    // Appends one product and returns its record number, counted from 1, which tests can use to
    // find the row again.
    std::uint32_t add(const StockRow& p) {
        table::Table t = table::Table::open(data / "STOCK.DBF", tables::stock());
        table::Record r = t.blankRecord();
        r.setString("CODIGO", p.codigo);
        r.setString("LABORA", p.labora);
        r.setString("NOMBRE", p.nombre);
        r.setString("SECCION", p.seccion);
        r.setInt("STOACT", p.stoact);
        r.setInt("STOFRA", p.stofra);
        r.setInt("UNIDADES", p.unidades);
        r.setDecimal("PRECIO", table::Decimal(p.precioCents, 2));
        r.setString("BAJAS", "0");  // live
        std::uint32_t n = t.append(r);
        // Deletes the current record, so it relies on append having left the table on the new row.
        if (p.deleted)
            t.deleteRecord();
        return n;
    }
    // SYS_ERR rows: "procedure: message".
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        table::Table t = table::Table::open(data / "SYS_ERR.DBF");
        // The callback returns true to go on to the next record. Fields come back padded to their
        // width, hence the trimming.
        t.scan([&](std::uint32_t, const table::Record& r) {
            out.push_back(std::string(table::trimRight(r.raw("ERR_PRO"))) + ": " +
                          std::string(table::trimRight(r.raw("ERR_MES"))));
            return true;
        });
        return out;
    }
    std::size_t errorCount() {
        std::size_t n = 0;
        table::Table t = table::Table::open(data / "SYS_ERR.DBF");
        t.scan([&](std::uint32_t, const table::Record&) {
            ++n;
            return true;
        });
        return n;
    }
    // Texts in the order shown; previews and pick lists are left out, so an index counts messages
    // alone.
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const auto& s : ui.shown(korvex::forms::Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }

    // Must stay above data and work, whose initializers call dir.path(): members are initialized
    // in the order they are declared.
    korvex::testing::TempDir dir;
    std::filesystem::path data = dir.path() / "c" / "oldsys" / "prg" / "dbf";
    std::filesystem::path work = dir.path() / "c" / "korvex" / "data";
    korvex::forms::ScriptedInteraction ui;
    FixedTitles titles;

  private:
    korvex::forms::Interaction* before = nullptr;
    korvex::forms::TitleLineSource* beforeTitles = nullptr;
    std::vector<std::filesystem::path> beforeFolders;
};

}  // namespace korvex::stock::forms::testing
