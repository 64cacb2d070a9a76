/*
 * Builds the environment value for an import run and converts its dates and numbers to and from
 * text. setenv starts from the blank value of publicos and fills in the folders before anything
 * else, because tableFolders reads them to find TABLA; only then can the month scheme be read. The
 * conversions are static and touch no state.
 */
#include "shell/core/legacy_env.h"

#include "platform/os/codepage.h"
#include "platform/table/errors.h"
#include "shell/core/code_table.h"
#include "shell/core/folders.h"

namespace korvex::shell {

std::vector<std::string> LegacyEnvironment::tableFolders() const {
    std::vector<std::string> out{defaultFolder};
    out.insert(out.end(), searchPath.begin(), searchPath.end());
    return out;
}

std::string LegacyEnvironment::formatDate(std::string_view d) {
    // "20240315" becomes "15/03/2024". Only the length is checked here, not the calendar.
    if (d.size() != 8)
        return {};
    return std::string(d.substr(6, 2)) + "/" + std::string(d.substr(4, 2)) + "/" +
           std::string(d.substr(0, 4));
}

std::optional<std::string> LegacyEnvironment::parseDate(std::string_view t) {
    if (t.size() != 10 || t[2] != '/' || t[5] != '/')
        return std::nullopt;
    // With digits proven first, std::stoi below cannot throw or take a sign or a blank.
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    }
    int day = std::stoi(std::string(t.substr(0, 2)));
    int month = std::stoi(std::string(t.substr(3, 2)));
    int year = std::stoi(std::string(t.substr(6, 4)));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 29/02/2000 passes and 29/02/1900 is refused, as 1900 divides by 100 but not by 400.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return std::string(t.substr(6, 4)) + std::string(t.substr(3, 2)) + std::string(t.substr(0, 2));
}

std::string LegacyEnvironment::formatNumber(const table::Decimal& value, int decimals) {
    std::string plain = value.rescaled(decimals).toString();
    // The sign comes off before grouping; left on, "-123456" would become "-,123,456".
    bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    std::size_t point = plain.find('.');
    std::string whole = plain.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : plain.substr(point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one at i =
        // 1 and i = 4.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    return (negative ? "-" : "") + grouped + fraction;
}

LegacyEnvironment publicos() {
    return LegacyEnvironment{};
}

LegacyEnvironment setenv(const os::PathMapper& mapper,
                         const std::function<void(std::string_view)>& tell) {
    LegacyEnvironment env = publicos();
    env.defaultFolder = std::string(kStartFolder);
    env.searchPath = {std::string(kLegacyDataFolder)};
    env.camino = "\\oldsys\\prg\\dbf\\";
    env.camino1 = "\\oldsys\\prg\\";
    env.camino2 = "\\oldsys\\prg\\copi";
    env.cla_mes = " ";
    env.con_mes = " ";
    env._tipmes = "   ";

    std::optional<std::filesystem::path> file = findTable("TABLA", env.tableFolders(), mapper);
    if (!file)
        throw table::TableError(
            table::ErrorCode::NotFound,
            "TABLA.DBF is in neither the start folder nor " + std::string(kLegacyDataFolder));
    CodeTable tabla = CodeTable::open(*file);
    env.cla_mes = std::string(kMonthSchemeKey);
    std::optional<std::string> scheme = tabla.lookup(kMonthSchemeKey);
    // Cut before the conversion, while one character is still one byte; in UTF-8 it could be
    // split.
    if (scheme)
        env.con_mes = os::cp1252ToUtf8(scheme->substr(0, 1));
    else
        tell(kMonthSchemeMissing);
    return env;
}

}  // namespace korvex::shell
