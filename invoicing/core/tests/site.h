/*
 * Builds a throwaway site in a temporary directory and stops the clock, so that dates and times
 * written during a test are predictable. Pre-sales go in through the presale tool, while `folder`
 * and `context` point the code under test at the same data. The clock is set globally for the
 * lifetime of a Site, so only one should be alive at a time.
 */
#pragma once
// A fixture site on disk for the voucher tests, dated 26/12/2026, and a
// recorder for the error-log rows a close reports.
#include <string>
#include <vector>

#include "invoicing/core/rekey.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace korvex::invoicing::testing {

// Must stay the same day as FixedClock::now().
inline constexpr const char* kToday = "20261226";

class FixedClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2026, 12, 26, 10, 30, 0}; }
};

using Recorder = test_support::RecordingLog;

class Site {
  public:
    explicit Site(const presale::FixtureOptions& o = {}) : mapper_(root_.path()) {
        // Set before the tables are created, so that the fixture is built under the fixed clock
        // too.
        os::setClock(&clock_);
        presale::createFixtureSite(mapper_, o);
    }
    // The clock is a member, so the global pointer to it is dropped before it is destroyed.
    ~Site() { os::setClock(nullptr); }
    presale::Site site() const { return presale::Site{mapper_}; }
    // The result points at `mapper_`, so it must not outlive the Site.
    VoucherFolder folder() const { return {&mapper_, std::string(presale::kDataFolder)}; }
    const os::PathMapper& mapper() const { return mapper_; }
    const std::filesystem::path& root() const { return root_.path(); }
    CloseContext context(Recorder& r) const {
        CloseContext c;
        c.folder = folder();
        c.reporter = &r;
        c.where = "frm_preventa.Facturar";
        return c;
    }
    Presale write(const presale::PresaleSpec& wanted, bool maintainIndexes = true) const {
        presale::WriteOptions w;
        w.maintainIndexes = maintainIndexes;
        return presale::writePresale(site(), wanted, w);
    }

  private:
    // Declaration order matters: `mapper_` is built from the path of `root_`.
    FixedClock clock_;
    korvex::testing::TempDir root_;
    os::PathMapper mapper_;
};

}  // namespace korvex::invoicing::testing
