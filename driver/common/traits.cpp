/*
 * Holds the settings of the two driver libraries, one constant record each, and picks one by
 * family. The records are function-local statics, built on the first call and kept until the
 * program ends, so a reference such as the one TraceLog stores stays valid.
 */
#include "driver/common/traits.h"

namespace korvex::driver {

const Traits& epsonTraits() {
    // Designated initialisers must follow the order of declaration in Traits; a member left out
    // silently gets its default or zero.
    static const Traits t{
        .family = Family::Epson,
        .name = "epsonlink",
        .noPortResult = -1,
        .noTextResult = -1,
        .escAfterSequence = false,
        .cutStrings = false,
        .pointInDouble = false,
        .traceOnAnyFlag = false,
        .timeLine = true,
        .missingFieldText = "Error",
        // DTR "handshake" on the original line means input flow control by
        // DTR; with no such mode in termios the line is simply held up.
        .line = {.keepPresentSettings = true,
                 .dtrOn = true,
                 .rtsOn = false,
                 .dsrOutputFlow = true,
                 .writeTimeoutMs = 500},
    };
    return t;
}

const Traits& hasarTraits() {
    static const Traits t{
        .family = Family::Hasar,
        .name = "hasarlink",
        .noPortResult = -2,
        .noTextResult = -4,
        .escAfterSequence = true,
        .cutStrings = true,
        .pointInDouble = true,
        .traceOnAnyFlag = true,
        .timeLine = false,
        .missingFieldText = "CAMPO VACIO",
        .line = {.keepPresentSettings = false,
                 .dtrOn = true,
                 .rtsOn = true,
                 .dsrOutputFlow = false,
                 .writeTimeoutMs = 1000},
    };
    return t;
}

// Every value other than Epson gets the Hasar record, so a new Family needs its own case here.
const Traits& traitsFor(Family family) {
    return family == Family::Epson ? epsonTraits() : hasarTraits();
}

}  // namespace korvex::driver
