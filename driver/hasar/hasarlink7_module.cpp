// hasarlink7.so: the library the programs load for the Hasar 615 and 715.
// Everything but its name and the pharmacy copies command is hasarlink's.
#include "driver/common/exchange.h"
#include "driver/common/host_functions.h"
#include "driver/hasar/hasarlink7.h"

namespace {

const korvex::driver::Traits& traits7() {
    static const korvex::driver::Traits t = [] {
        korvex::driver::Traits traits = korvex::driver::hasarTraits();
        traits.name = "hasarlink7";
        return traits;
    }();
    return t;
}

const korvex::driver::ModuleDefinition kModule{&traits7(),
                                               korvex::driver::hasar::hasarlink7Table(),
                                               &korvex::driver::hasarExchange,
                                               nullptr,
                                               nullptr,
                                               "SWATCHT",
                                               &korvex::driver::hooks::unloadMessage};

}  // namespace

KORVEX_DRIVER_MODULE(kModule)
