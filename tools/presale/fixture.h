#pragma once
// A small pharmacy site on disk, shared by the tests and the demo: the code
// table with its title lines, sellers, customers of each VAT class, insurers
// with plans, cards, a few products, the shift row, both copies of conffis,
// the list-source switch and the empty voucher tables.
#include <string>

#include "platform/os/paths.h"

namespace korvex::presale {

struct FixtureOptions {
    std::string cashDate;  // the shift's cash date, yyyymmdd; empty: today
    int puntov = 2;        // fiscal point-of-sale digit
    int pprevta = 1;       // pre-sale point digit
    std::string sigla = "EPU220";
    char listMode = 'S';  // PREVENTA sino
    std::string port = "COM1";
    std::string triggerFolder = "c:\\korvex\\fiscal\\";
};

// Creates every table of the site under the mapper's root, replacing what a
// previous site left there.
void createFixtureSite(const os::PathMapper& mapper, const FixtureOptions& options = {});

// Customers of the fixture (CLIENTE clicod).
namespace customers {
inline constexpr const char* kRegistered = "0001";      // VAT class 1, current account "S"
inline constexpr const char* kNotEnrolled = "0002";     // class 2, current account blank
inline constexpr const char* kExempt = "0003";          // class 3, cash
inline constexpr const char* kFinalConsumer = "0004";   // class 4, cash ("N")
inline constexpr const char* kNotResponsible = "0005";  // class 5, current account "S"
inline constexpr const char* kSingleTax = "0006";       // class 6, cash
}  // namespace customers

// Products of the fixture (STOCK codigo).
namespace products {
inline constexpr const char* kDrug = "  10001";       // exempt medicine
inline constexpr const char* kDrug2 = "  10002";      // exempt medicine
inline constexpr const char* kTaxedDrug = "  10003";  // medicine taxed at 21 %
inline constexpr const char* kPerfume = "D000001";    // perfumery, taxed
}  // namespace products

inline constexpr const char* kInsurer = "001";
inline constexpr const char* kCoInsurer = "002";
inline constexpr const char* kCard = "01";

}  // namespace korvex::presale
