#pragma once
// An error log that keeps its rows, for tests that check what a rule logged
// (procedure, line, number and message) without a SYS_ERR table.
#include <string_view>
#include <vector>

#include "shell/core/error_log.h"

namespace korvex::test_support {

class RecordingLog : public shell::ErrorLog {
  public:
    void record(const shell::ErrorRecord& row) override { rows.push_back(row); }
    // The rows logged under `procedure`.
    std::vector<shell::ErrorRecord> rowsOf(std::string_view procedure) const {
        std::vector<shell::ErrorRecord> out;
        for (const shell::ErrorRecord& r : rows)
            if (r.proced == procedure)
                out.push_back(r);
        return out;
    }
    std::vector<shell::ErrorRecord> rows;
};

}  // namespace korvex::test_support
