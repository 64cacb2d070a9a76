#pragma once
// The site of the shell's form tests: the fixture site installed as the
// program's paths, and the scripted operator.
#include <QApplication>
#include <QWidget>

#include "platform/forms/error_boundary.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "shell/core/tests/site_fixture.h"

namespace korvex::shell::testing {

class FormsFixture {
  public:
    FormsFixture() { os::setPaths(site.mapper()); }
    ~FormsFixture() {
        korvex::forms::setErrorHandler({});
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->parentWidget())
                delete w;
        }
    }
    SiteFixture site;
    korvex::forms::ScriptedInteraction ui;
    korvex::forms::ScopedInteraction useUi{ui};
};

// The messages the operator was shown, in order.
inline std::vector<korvex::forms::Shown> messages(const korvex::forms::ScriptedInteraction& ui) {
    return ui.shown(korvex::forms::Shown::Kind::Message);
}

}  // namespace korvex::shell::testing
