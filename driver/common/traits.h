#pragma once
// What differs between the two driver libraries, in one place. Everything
// else of the framework is shared; a library module picks its Traits.
#include <cstdint>

namespace korvex::driver {

enum class Family { Epson, Hasar };

// Serial line settings of a family. Both run 8N1, raw, without XON/XOFF or
// CTS flow control; they differ in the modem lines they drive.
struct LineSettings {
    // Start from the port's present settings (true) or from a cleared record.
    bool keepPresentSettings = true;
    bool dtrOn = true;   // raise DTR while the port is open
    bool rtsOn = false;  // raise RTS while the port is open
    // Output held while the printer drops DSR. termios has no DSR output flow
    // control, so this is recorded but cannot be applied on POSIX: a write is
    // bounded by the write time-out alone.
    bool dsrOutputFlow = false;
    std::uint32_t writeTimeoutMs = 500;
};

struct Traits {
    Family family;
    const char* name;  // "epsonlink", "hasarlink"

    // ProcessCommand results for a refused call.
    int noPortResult;
    int noTextResult;

    // Frames and field encoders.
    bool escAfterSequence;  // an ESC byte follows the sequence byte
    bool cutStrings;        // CampoString writes at most its maximum length
    bool pointInDouble;     // CampoDouble writes a signed number with a decimal point

    // Trace log.
    bool traceOnAnyFlag;  // tracing is on for any non-zero flag (else only for 1)
    bool timeLine;        // each entry starts with a ctime-style line

    // What GetResultField leaves in its destination for a missing field.
    const char* missingFieldText;

    LineSettings line;
};

const Traits& epsonTraits();
const Traits& hasarTraits();
const Traits& traitsFor(Family family);

}  // namespace korvex::driver
