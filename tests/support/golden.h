#pragma once
// Whole-page golden dumps of a report: every page of a paginated document as
// plain text, compared byte for byte with tests/fixtures/<name>.txt. Run a
// test with KORVEX_UPDATE_GOLDEN=1 to write the file from what the code
// prints now (then read the diff before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/report/paginate.h"
#include "tests/support/temp_dir.h"

namespace korvex::testing {

// Each page opens with a rule line naming it, then its lines as printed.
inline std::string pageDump(const report::Document& doc) {
    std::string out;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        out += "---- page " + std::to_string(i + 1) + " of " + std::to_string(doc.pages.size()) +
               " ----\n";
        for (const report::PrintLine& line : doc.pages[i].lines) {
            out += line.text + "\n";
        }
    }
    return out;
}

// Compares `actual` with the fixture; the folder comes from the test's
// KORVEX_TEST_SOURCE_DIR.
inline void expectGolden(const std::string& actual, const std::string& name,
                         const std::filesystem::path& sourceDir) {
    const std::filesystem::path file = sourceDir / "tests" / "fixtures" / (name + ".txt");
    if (const char* update = std::getenv("KORVEX_UPDATE_GOLDEN"); update && *update == '1') {
        writeFile(file, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing";
    EXPECT_EQ(actual, readFile(file)) << "golden " << file;
}

}  // namespace korvex::testing
