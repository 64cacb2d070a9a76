#pragma once
// A site for the accounts listings' form tests: a root with the legacy data
// folder (TABLA with the three title lines) and the work folder, and the
// services a listing run takes, all pointing there, with a scripted
// interaction that answers for the operator.
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/forms/korvex_bar.h"
#include "platform/forms/listing_form.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"
#include "shell/forms/listing_titles.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts::forms::testing {

class ListingSite {
  public:
    ListingSite() {
        std::filesystem::create_directories(root() / "c" / "korvex" / "data");
        table::Table tabla = create(legacy("TABLA"), shell::tables::tabla());
        addCode(tabla, "TTT", "000001", "FARMACIA DEL PUEBLO  ");
        addCode(tabla, "TTT", "000002", "SAN MARTIN 1234");
        addCode(tabla, "TTT", "000003", "CUIT 30-11111111-1");
        services.ui = &ui;
        services.vars = &vars;
        services.titles = &titles;
        services.paths = &paths;
        services.reportFolders = {std::filesystem::path(KORVEX_TEST_SOURCE_DIR) / "reports"};
    }

    const std::filesystem::path& root() const { return dir_.path(); }
    static std::string legacy(std::string_view table) {
        return std::string(shell::kLegacyDataFolder) + "\\" + std::string(table);
    }
    std::filesystem::path file(std::string_view windowsPath) const {
        return paths.mapFile(windowsPath, ".dbf");
    }
    // The table `def` at the Windows-style path, created empty and opened.
    table::Table create(std::string_view windowsPath, const table::TableDef& def) {
        std::filesystem::path p = file(windowsPath);
        std::filesystem::create_directories(p.parent_path());
        table::Table::create(p, def, table::CreateMode::Replace);
        return table::Table::open(p, def);
    }
    static void addCode(table::Table& t, std::string_view cod, std::string_view ren,
                        std::string_view dat) {
        table::Record r = t.blankRecord();
        r.setString("TABCOD", cod);
        r.setString("TABREN", ren);
        r.setString("TABDAT", dat);
        t.append(r);
    }
    // The rows of a work table in \korvex\data.
    std::uint32_t workRows(std::string_view name) {
        table::Table t = table::Table::open(file("\\korvex\\data\\" + std::string(name)));
        return t.recCount();
    }
    static void run(korvex::forms::ListingForm& form) {
        QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    }

  private:
    korvex::testing::TempDir dir_;

  public:
    os::PathMapper paths{dir_.path()};
    korvex::forms::ScriptedInteraction ui;
    korvex::forms::PublicVariables vars;
    shell::forms::CodeTableTitles titles{{std::string(shell::kLegacyDataFolder)}, &paths};
    korvex::forms::ListingServices services;
};

}  // namespace korvex::accounts::forms::testing
