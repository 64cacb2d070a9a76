#pragma once
// The operations other forms perform on the insurer master MUTUAL and its
// plan rows in TABLAM: find an insurer by code (MUT1), list an insurer's
// plans (TABM1 order, that is by plan code), find a plan. A plan is handed
// out as its key and `tabdat` only: the plan row's `usuarios` and
// `password`, which the outside program keeps there, never leave the table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// The code that stands for no insurer; no MUTUAL row needs to carry it.
inline constexpr std::string_view kNoInsurer = "999";

struct Insurer {
    std::string codmut;  // stored bytes, 3
    std::string nommut;  // stored bytes, padded
};

struct Plan {
    std::string tabren;  // insurer code (1-3) and plan code (4-6)
    std::string tabdat;  // name in 1-20, coverage percent as text in 31-36
    std::string planCode() const { return tabren.substr(3, 3); }
};

// Seeks `codmut` (padded to 3) in MUT1 of `mutual` (opened with it); the
// table stays on the row found. nullopt when there is none. NotFound when
// MUT1 was not opened.
std::optional<Insurer> findInsurer(table::Table& mutual, std::string_view codmut);

// Every insurer, in code order (MUT1).
std::vector<Insurer> insurersByCode(table::Table& mutual);

// The plan rows ("PLA") whose `tabren` begins with the insurer's code, in
// TABM1 order; empty for an insurer without plans. NotFound when TABM1 was
// not opened.
std::vector<Plan> insurerPlans(table::Table& tablam, std::string_view codmut);

// Seeks "PLA" + insurer code + plan code in TABM1.
std::optional<Plan> findPlan(table::Table& tablam, std::string_view codmut,
                             std::string_view planCode);

// The coverage percent of a plan: positions 31-36 of `tabdat` read as a
// number (blank or not a number: 0), with two decimals, half away from zero.
table::Decimal planPercent(std::string_view tabdat);

// What a plan box shows: the name (positions 1-20), a blank, and the
// percent six wide with two decimals ("OSDE 210            100.00").
std::string planCaption(std::string_view tabdat);

}  // namespace korvex::accounts
