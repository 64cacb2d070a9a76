#pragma once
// What one document is printed from: the loaded pre-sale, its lines as
// the work table MIMOVIM4 holds them, the settings it needs and the site
// buyer lines already evaluated.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/presale.h"
#include "platform/os/paths.h"
#include "platform/table/decimal.h"

namespace korvex::engine::print {

struct SaleLine {
    std::string presenta, nombre;  // as stored
    table::Decimal movcant, movpun, moviva, movequ, movdto, movdrfcia;
};

// A site buyer line (1 to 8) evaluated over the loaded pre-sale by the
// engine's lineaSf evaluator; nullopt when its expression was refused (the
// engine has logged it) and the line is left empty.
using SiteLines = std::function<std::optional<std::string>(int n)>;

struct Sale {
    const LoadedPresale& presale;
    std::vector<SaleLine> lines;
    std::string comn;    // port name, as configured
    std::string puntov;  // fiscal point digit
    SiteLines siteLine;  // may be empty: no site lines
    // The pharmacy's own locality, the address of every Hasar 715 buyer.
    std::string siteLocality = {};
};

// The rows of MIMOVIM4 in table order. Throws TableError when it cannot
// be read: a pre-sale whose lines are unknown is not printed.
std::vector<SaleLine> readWorkLines(const os::PathMapper& mapper);

}  // namespace korvex::engine::print
