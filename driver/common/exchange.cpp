#include "driver/common/exchange.h"

namespace korvex::driver {

// Placeholders until the state machines land: every exchange fails, so
// nothing is ever reported as printed.
int epsonExchange(Driver&) { return -1; }
int hasarExchange(Driver&) { return -1; }

}  // namespace korvex::driver
