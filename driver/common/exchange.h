#pragma once
// The reply exchange that follows every frame a library sends: one state
// machine per printer family. A library module passes its family's function
// as the Driver's ExchangeFn.
#include "driver/common/driver.h"

namespace korvex::driver {

int epsonExchange(Driver& driver);
int hasarExchange(Driver& driver);

}  // namespace korvex::driver
