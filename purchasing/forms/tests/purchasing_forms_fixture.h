#pragma once
// The site of the purchasing form tests: the legacy data folder with PROVE,
// CTAPRO and COM_PROV, the error log, and the scripted operator; and a way to
// answer a modal picker from inside its own event loop.
#include <QApplication>
#include <QTimer>
#include <functional>

#include "platform/forms/public_variables.h"
#include "platform/table/table.h"
#include "purchasing/core/tables.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::purchasing::testing {

constexpr const char* kData = "\\oldsys\\prg\\dbf\\";

class PurchasingSite {
  public:
    PurchasingSite() {
        make("PROVE", tables::prove());
        make("CTAPRO", tables::ctapro());
        table::Table types = make("COM_PROV", tables::comProv());
        for (auto [tipo, descrip, multip] :
             {std::tuple{"07", "FACTURA", 1}, std::tuple{"08", "NOTA DE CREDITO", -1},
              std::tuple{"21", "NOTA DE DEBITO", 1}}) {
            table::Record r = types.blankRecord();
            r.setString("TIPO", tipo);
            r.setString("DESCRIP", descrip);
            r.setInt("MULTIP", multip);
            types.append(r);
        }
        fx.site.create(std::string(kData) + "sys_err", shell::tables::sysErr());
        // The work folder, as the start-up finds it.
        std::filesystem::create_directories(fx.site.root() / "c" / "korvex" / "data");
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
    }
    table::Table make(const std::string& name, const table::TableDef& def) {
        std::filesystem::path p = fx.site.file(kData + name);
        std::filesystem::create_directories(p.parent_path());
        table::Table::create(p, def);
        return table::Table::open(p, def);
    }
    table::Table open(const std::string& name, const table::TableDef& def) {
        return table::Table::open(fx.site.file(kData + name), def);
    }
    std::uint32_t rows(const std::string& name) {
        table::Table t = table::Table::open(fx.site.file(kData + name));
        return t.recCount();
    }
    std::uint32_t errorRows() { return rows("sys_err"); }

    shell::testing::FormsFixture fx;
};

// Runs `answer` on the modal dialog once it is shown (from inside its exec).
inline void whenModal(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [answer] { answer(QApplication::activeModalWidget()); });
}

}  // namespace korvex::purchasing::testing
