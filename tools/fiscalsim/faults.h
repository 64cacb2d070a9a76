#pragma once
// Misbehaviour on demand. Faults that act on a frame count the well-formed
// frames the host sends (a NAKed or ignored frame counts too); faults that act
// on an answer count the answers put on the wire, repeats included.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::fiscalsim {

struct BusySpec {
    int remaining = 0;  // frames
    int everyMs = 0;
    int totalMs = 0;
    char byte = 0x12;
};

// A control line held back until a frame with one of `commands` arrives (a
// frame whose checksum was right, not a resend of the last one): after
// `skip` such frames, the line is applied just before the next is handled, so
// a fault counted in frames or answers starts with that very frame.
struct Trigger {
    std::vector<std::uint8_t> commands;
    int skip = 0;
    bool every = false;  // armed again after it fired
    std::string line;
};

struct FaultPlan {
    // per frame
    int silence = 0;     // no answer, not executed
    int stxSilence = 0;  // executed; STX and nothing more
    int partial = 0;     // executed; the answer stops before its ETX
    bool partialOtherSeq = false;
    int nak = 0;         // NAK, not executed
    int longAnswer = 0;  // executed; the answer carries a field that takes it past 1024 bytes
    int noAck = 0;       // Hasar: executed, the answer without its ACK
    int lose = 0;        // executed; the answer never reaches the line (Hasar: its ACK does)
    int refuse = 0;      // not executed; answered with refuseFiscal
    std::uint16_t refuseFiscal = 1u << 5;  // "command invalid for the state"
    int delayFrames = 0;  // executed; everything sent for it waits delayMs, with nothing before
    int delayMs = 0;
    BusySpec busy;         // executed after a wait with DC2 (or DC4) at a cadence
    int statusFrames = 0;  // extra status bits for the next frames
    std::uint16_t statusPrinter = 0, statusFiscal = 0;
    // per answer sent
    int badChecksum = 0;
    int badSeq = 0;
    int badCmd = 0;
    // until cleared
    std::uint16_t stickyPrinter = 0, stickyFiscal = 0;
    // waiting for their command
    std::vector<Trigger> triggers;
};

// Applies one line of the control syntax (README.md) to the plan. Empty lines
// and "#" comments do nothing. Gives "" or the reason the line was refused.
std::string applyControl(FaultPlan& plan, std::string_view line);

// The lines of the triggers that fire on a frame with `command`, in the order
// they were armed; spent triggers are dropped from the plan.
std::vector<std::string> fireTriggers(FaultPlan& plan, std::uint8_t command);

}  // namespace korvex::fiscalsim
