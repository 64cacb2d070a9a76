/*
 * Holds the start-up values in one Site for the whole process; storing them and publishing them to
 * the public variables are separate calls, and neither triggers the other.
 */
#include "shell/forms/shell_site.h"

#include "platform/forms/public_variables.h"

namespace korvex::shell::forms {

namespace {
// Built on first use, so startupSite() returns a default Site before any is set.
Site& slot() {
    static Site site;
    return site;
}
}  // namespace

const Site& startupSite() {
    return slot();
}

void setStartupSite(Site site) {
    slot() = std::move(site);
}

void publishSite(const Site& site) {
    korvex::forms::PublicVariables& v = korvex::forms::publicVariables();
    v.setTitleLines(site.rn1, site.rn2, site.rn3);
    v.setText("camino", site.camino);
    v.declare("unidad", report::Value::text(site.unidad));
    v.declare("ppath", report::Value::text(site.ppath));
}

}  // namespace korvex::shell::forms
