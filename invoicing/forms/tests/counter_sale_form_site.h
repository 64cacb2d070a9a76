#pragma once
// The counter-sale site of the core tests with the program's path mapping
// and interaction pointed at it, and the picker results declared as the
// screen declares them.
#include <QString>
#include <string>
#include <vector>

#include "invoicing/core/tests/counter_sale_site.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"

namespace korvex::invoicing::forms::testing {

struct FormSite : counter_sale::testing::CounterSite {
    FormSite() {
        os::setPaths(os::PathMapper(dir.path()));
        before = korvex::forms::setInteraction(&ui);
    }
    ~FormSite() {
        korvex::forms::setInteraction(before);
        os::setPaths(os::PathMapper(os::defaultRoot()));
    }
    // Texts of the shown items of one kind.
    std::vector<QString> texts(korvex::forms::Shown::Kind kind) const {
        std::vector<QString> out;
        for (const auto& s : ui.shown(kind))
            out.push_back(s.text);
        return out;
    }

    korvex::forms::ScriptedInteraction ui;
    korvex::forms::Interaction* before = nullptr;
};

// The ten insurer and plan results with values of a choice made before.
inline void declareEarlierChoice(korvex::forms::PublicVariables& v) {
    using report::Value;
    v.declare("wcodmut", Value::text("555"));
    v.declare("wnommut", Value::text("ANTERIOR"));
    v.declare("west_mut1", Value::text("N"));
    v.declare("wforma1", Value::text("P"));
    v.declare("wcose1", Value::text("N"));
    v.declare("wmedi1", Value::text("S"));
    v.declare("vist", Value::text("PLAN ANTERIOR"));
    v.declare("porc", Value::number(report::Decimal::of(1100, 2)));
    v.declare("porc_0", Value::number(report::Decimal::of(2200, 2)));
    v.declare("porc_1", Value::number(report::Decimal::of(3300, 2)));
}

}  // namespace korvex::invoicing::forms::testing
