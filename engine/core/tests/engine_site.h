/*
 * EngineSite builds a whole site under a temporary root and installs its own clock; a test writes
 * pre-sales and triggers through it, runs the engine code on mapper(), and then reads the tables
 * back by the paths the site hands out. RecordingUi and RecordingLog append what they are given in
 * call order, so a test can check the exact sequence of messages or that none came. The clock is
 * set through a free function and reset to null by the destructor, so two sites alive at once
 * would disturb each other.
 */
#pragma once
// A fixture site for the engine's tests: the counter stand-in's site with
// the engine copy of conffis marked for the code under test, a fixed clock,
// and recorders for what the engine tells and logs.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/engine_tables.h"
#include "engine/core/ports.h"
#include "invoicing/core/tables.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace korvex::engine::testing {

// The same day as SettableClock's starting value. Change both together, or pre-sales written with
// the default date are no longer of the clock's day.
inline constexpr const char* kToday = "20261226";
// The closing backslash matters: triggerFile() appends the file name directly to this text.
inline constexpr const char* kTriggerFolder = "c:\\korvex\\fiscal\\";

class SettableClock : public os::Clock {
  public:
    // Time moves only when a test sets ms or t. Since sleepMs() returns at once and leaves ms
    // alone, a loop that sleeps until some tick is reached would not end by itself.
    std::uint32_t tickMs() override { return ms; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return t; }
    os::DateTime t{2026, 12, 26, 10, 30, 0};
    std::uint32_t ms = 0;
};

struct Told {
    std::string title;  // "" for the system title
    std::string text;
    Notice kind = Notice::System;
};

class RecordingUi : public EngineUi {
  public:
    void tell(std::string_view text, Notice kind) override {
        told.push_back({"", std::string(text), kind});
    }
    // This call carries no kind, so the entry is stored as Notice::System.
    void tellTitled(std::string_view title, std::string_view text) override {
        told.push_back({std::string(title), std::string(text), Notice::System});
    }
    void note(std::string_view text) override { noted.emplace_back(text); }
    void blocked(std::string_view text) override { shown.emplace_back(text); }
    void stage(std::string_view text) override { stages.emplace_back(text); }
    std::vector<std::string> noted;
    std::vector<std::string> shown;  // the status line, each change
    std::vector<std::string> stages;
    // Drops title and kind, so that a test can compare the whole sequence of messages in one
    // assertion.
    std::vector<std::string> texts() const {
        std::vector<std::string> v;
        for (const Told& t : told)
            v.push_back(t.text);
        return v;
    }
    std::vector<Told> told;
};

struct LoggedRow {
    std::string procedure;
    long number;
    std::string message;
};

class RecordingLog : public shell::ErrorLog {
  public:
    void record(const shell::ErrorRecord& row) override {
        rows.push_back({row.proced, row.number, row.message});
    }
    std::vector<LoggedRow> rows;
};

// One row's identity, as read back from a voucher table.
struct Identity {
    std::string type, point;
    std::int64_t number = 0;
    // Compares type, point and number together, which also lets whole vectors of identities be
    // compared.
    friend bool operator==(const Identity&, const Identity&) = default;
};

class EngineSite {
  public:
    explicit EngineSite(std::string sigla = "MATRIZ", int puntov = 3, int pprevta = 1)
        : mapper_(root_.path()) {
        os::setClock(&clock);
        presale::FixtureOptions o;
        o.sigla = std::move(sigla);
        o.puntov = puntov;
        o.pprevta = pprevta;
        o.cashDate = kToday;
        o.triggerFolder = kTriggerFolder;
        presale::createFixtureSite(mapper_, o);  // with an empty lineaSf
        pprevta_ = pprevta;
    }
    // The body runs before the members are destroyed, so the pointer is withdrawn while the clock
    // still exists.
    ~EngineSite() { os::setClock(nullptr); }
    EngineSite(const EngineSite&) = delete;
    EngineSite& operator=(const EngineSite&) = delete;

    const os::PathMapper& mapper() const { return mapper_; }
    const std::filesystem::path& root() const { return root_.path(); }
    presale::Site site() const { return presale::Site{mapper_}; }
    int pprevta() const { return pprevta_; }

    invoicing::Presale write(presale::PresaleSpec wanted) const {
        // Only a blank date is filled in; a test that needs another day sets it beforehand.
        if (wanted.date.empty())
            wanted.date = kToday;
        return presale::writePresale(site(), wanted);
    }
    void trigger(std::int64_t number) const {
        presale::writeTrigger(mapper_, kTriggerFolder, number);
    }
    std::filesystem::path triggerFile() const {
        return mapper_.map(std::string(kTriggerFolder) + "FISCA001.FIS");
    }
    std::filesystem::path data(std::string_view name) const {
        return mapper_.mapFile(std::string(presale::kDataFolder) + "\\" + std::string(name),
                               ".dbf");
    }
    // Takes a full Windows path, unlike data(), which puts the data folder in front of a bare
    // table name.
    std::filesystem::path engineFile(std::string_view windowsPath) const {
        return mapper_.mapFile(windowsPath, ".dbf");
    }

    // The identities of every row of a voucher table, in file order.
    std::vector<Identity> identities(std::string_view table, const char* type, const char* point,
                                     const char* number) const {
        std::vector<Identity> v;
        table::Table t = table::Table::open(data(table));
        // first() is false on a table without rows, so the result is then an empty vector.
        for (bool on = t.first(); on; on = t.next())
            v.push_back({t.getString(type), t.getString(point), t.getDecimal(number).toInt64()});
        return v;
    }

    SettableClock clock;

  private:
    // Must stay declared before mapper_: members are initialised in declaration order, and the
    // mapper is built from this folder's path.
    korvex::testing::TempDir root_;
    os::PathMapper mapper_;
    int pprevta_;
};

}  // namespace korvex::engine::testing
