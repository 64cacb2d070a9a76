#pragma once
// A site root with the built driver modules where the programs load them
// ("c:\korvex\include\epsonlink", "...\hasarlink7"), the path mapping
// pointed at it, and COM1 mapped to a simulated printer.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/os/paths.h"
#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::invoicing::printing::testing {

class DriverSite {
  public:
    explicit DriverSite(fiscalsim::Family family) : sim_(family, options()) {
        namespace fs = std::filesystem;
        fs::path include = root_.path() / "c" / "korvex" / "include";
        fs::create_directories(include);
        fs::copy_file(EPSONLINK_MODULE, include / "epsonlink.so");
        fs::copy_file(HASARLINK7_MODULE, include / "hasarlink7.so");
        ::setenv("KORVEX_ROOT", root_.path().c_str(), 1);
        os::setPaths(os::PathMapper(root_.path()));
        ::setenv("KORVEX_COM1", sim_.start().c_str(), 1);
    }
    ~DriverSite() {
        sim_.stop();
        ::unsetenv("KORVEX_COM1");
    }
    fiscalsim::Simulator& printer() { return sim_; }
    const std::filesystem::path& root() const { return root_.path(); }
    // The first journal line that holds `text`; "" when none does.
    std::string journalWith(const std::string& text) const {
        for (const std::string& l : sim_.journal())
            if (l.find(text) != std::string::npos)
                return l;
        return "";
    }

  private:
    static fiscalsim::Options options() { return {}; }
    korvex::testing::TempDir root_;
    fiscalsim::Simulator sim_;
};

}  // namespace korvex::invoicing::printing::testing
