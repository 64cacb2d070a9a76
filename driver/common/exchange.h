#pragma once
// The reply exchange that follows every frame a library sends (FTStatusEx):
// one state machine per printer family. A library module passes its family's
// function as the Driver's ExchangeFn. Each reads the answer from the current
// port, acknowledges it, has it repeated or resends the same frame bytes as
// needed, and leaves the status words, the reply text and (on a failure) the
// last-error text in driver.reply(). 0 when the answer was accepted without
// an error bit of the family's masks, else -1.
#include "driver/common/driver.h"

namespace korvex::driver {

int epsonExchange(Driver& driver);
int hasarExchange(Driver& driver);

}  // namespace korvex::driver
