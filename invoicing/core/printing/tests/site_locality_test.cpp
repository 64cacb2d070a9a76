#include "invoicing/core/printing/site_locality.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace korvex::invoicing::printing {
namespace {

TEST(SiteLocality, TheSettingAsTheBytesOfTheCommandTexts) {
    struct Case {
        std::optional<std::string> setting;
        std::string expected;
    } cases[] = {
        {std::nullopt, ""},  // unset: no other line stands in for it
        {"", ""},
        {"  ROSARIO ", "  ROSARIO "},            // trimming and cutting are each caller's
        {"R\xC3\xADo Cuarto", "R\xEDo Cuarto"},  // UTF-8 in, Windows-1252 out
        {"\xE2\x82\xAC", "\x80"},
        {"NI\xE4\xB8\xADO", "NI O"},  // a character Windows-1252 lacks
    };
    for (const Case& c : cases) {
        if (c.setting)
            ::setenv(kSiteLocalityVariable, c.setting->c_str(), 1);
        else
            ::unsetenv(kSiteLocalityVariable);
        EXPECT_EQ(siteLocality(), c.expected) << (c.setting ? *c.setting : "(unset)");
    }
    ::unsetenv(kSiteLocalityVariable);
}

}  // namespace
}  // namespace korvex::invoicing::printing
