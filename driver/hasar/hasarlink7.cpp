#include "driver/hasar/hasarlink7.h"

#include <algorithm>
#include <array>

#include "driver/hasar/command_table.h"

namespace korvex::driver::hasar {

int dnfhFarmacias(Driver& driver, const char* text) {
    // Every copy is asked for even after a refused one: each reprint stands
    // on its own, and the callers do not look at the result.
    int copies = driver.ParamInt(text, 1);
    int r = 0;
    for (int i = 0; i < copies; ++i)
        r |= reprint(driver);
    return r;
}

std::span<const CommandEntry> hasarlink7Table() {
    static const std::array<CommandEntry, kEntryCount + 2> table = [] {
        std::array<CommandEntry, kEntryCount + 2> t{};
        std::span<const CommandEntry> base = entries();
        std::copy(base.begin(), base.end(), t.begin());
        t[kEntryCount] = {"@DNFHFarmacias", &dnfhFarmacias};
        t[kEntryCount + 1] = {nullptr, nullptr};
        return t;
    }();
    return table;
}

}  // namespace korvex::driver::hasar
