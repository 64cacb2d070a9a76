#pragma once
// An Operator for the tests: keeps every notice and where it fell among the
// printer's calls, so that a test sees "status report, then the cancel".
#include <string>
#include <vector>

#include "invoicing/core/printing/operator.h"
#include "platform/extlib/testing/recording_printer.h"

namespace korvex::invoicing::printing::testing {

class RecordingOperator : public Operator {
  public:
    explicit RecordingOperator(extlib::testing::RecordingPrinter* printer = nullptr)
        : printer_(printer) {}

    void tell(const Notice& n) override {
        catchUp();
        notices.push_back(n);
        timeline_.push_back("tell " + n.text);
    }
    // The printer's calls with the notices in between ("tell <text>").
    const std::vector<std::string>& timeline() {
        catchUp();
        return timeline_;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Notice& n : notices)
            out.push_back(n.text);
        return out;
    }

    std::vector<Notice> notices;

  private:
    void catchUp() {
        if (!printer_)
            return;
        const auto& calls = printer_->calls();
        for (; seen_ < calls.size(); ++seen_)
            timeline_.push_back(calls[seen_]);
    }
    extlib::testing::RecordingPrinter* printer_;
    std::vector<std::string> timeline_;
    std::size_t seen_ = 0;
};

}  // namespace korvex::invoicing::printing::testing
