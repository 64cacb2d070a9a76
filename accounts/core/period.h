#pragma once
// A period of a listing, as fed / feh give it: dates "yyyymmdd", both ends
// included; an empty date leaves its side open. A `from` after `to` holds
// nothing, so the listing ends in its no-result message.
#include <string>
#include <string_view>

namespace korvex::accounts {

struct Period {
    std::string from, to;
    bool holds(std::string_view yyyymmdd) const {
        return (from.empty() || yyyymmdd >= from) && (to.empty() || yyyymmdd <= to);
    }
};

}  // namespace korvex::accounts
