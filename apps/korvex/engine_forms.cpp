/*
 * Registers a factory under fis_conepson that builds a new form at each call, with the paths
 * current then, ignoring the parent.
 */
#include "apps/korvex/engine_forms.h"

#include "engine/forms/fis_conepson.h"
#include "platform/os/paths.h"

namespace korvex::apps {

void registerEngineForms(shell::forms::FormRegistry& registry) {
    registry.add("fis_conepson", [](QWidget*) {
        return new engine::forms::fis_conepson(os::paths(),
                                               engine::forms::ConfigVariant::MainProgram);
    });
}

}  // namespace korvex::apps
