// hasarlink.so: the driver library of the Hasar H320F.
#include "driver/common/exchange.h"
#include "driver/common/host_functions.h"
#include "driver/hasar/command_table.h"

namespace {

// The definition keeps a pointer to the traits, so the object hasarTraits() refers to must last as
// long as the library. The table is passed whole, with its end entry.
const korvex::driver::ModuleDefinition kModule{&korvex::driver::hasarTraits(),
                                               korvex::driver::hasar::commandTable(),
                                               &korvex::driver::hasarExchange,
                                               nullptr,
                                               nullptr,
                                               "SWATCHT",
                                               &korvex::driver::hooks::unloadMessage};

}  // namespace

KORVEX_DRIVER_MODULE(kModule)
