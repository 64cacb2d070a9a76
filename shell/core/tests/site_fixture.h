#pragma once
// A site on disk for the shell's tests: a root with drive folders, and the
// shell's tables created where the system keeps them.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "platform/table/table_def.h"
#include "shell/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::shell::testing {

class SiteFixture {
  public:
    SiteFixture() : mapper_(root_.path()) {}
    const os::PathMapper& mapper() const { return mapper_; }
    const std::filesystem::path& root() const { return root_.path(); }

    // Creates the table `def` at the Windows-style path (".dbf" added) and
    // returns it opened shared.
    table::Table create(std::string_view windowsPath, const table::TableDef& def) {
        std::filesystem::path p = mapper_.mapFile(windowsPath, ".dbf");
        std::filesystem::create_directories(p.parent_path());
        table::Table::create(p, def.fields);
        return table::Table::open(p);
    }
    std::filesystem::path file(std::string_view windowsPath) const {
        return mapper_.mapFile(windowsPath, ".dbf");
    }

  private:
    korvex::testing::TempDir root_;
    os::PathMapper mapper_;
};

inline void addCode(table::Table& t, std::string_view cod, std::string_view ren,
                    std::string_view dat) {
    table::Record r = t.blankRecord();
    r.setString("TABCOD", cod);
    r.setString("TABREN", ren);
    r.setString("TABDAT", dat);
    t.append(r);
}

inline void addMap(table::Table& t, int item, std::string_view unidad, std::string_view path) {
    table::Record r = t.blankRecord();
    r.setInt("ITEM", item);
    r.setString("UNIDAD", unidad);
    r.setString("PATH", path);
    t.append(r);
}

// A clock that always reads the same moment.
class FixedClock : public os::Clock {
  public:
    explicit FixedClock(os::DateTime t) : t_(t) {}
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return t_; }

  private:
    os::DateTime t_;
};

class ScopedClock {
  public:
    explicit ScopedClock(os::Clock& c) { os::setClock(&c); }
    ~ScopedClock() { os::setClock(nullptr); }
};

}  // namespace korvex::shell::testing
