// The hasarlink reply machine. The printer first acknowledges the frame,
// then answers. One 5000 ms budget serves the whole call (extended by every
// DC2 or DC4), and one counter takes every kind of failure: the sixth ends it.
#include "driver/common/exchange.h"
#include "driver/common/exchange_internal.h"

namespace korvex::driver {

using namespace exchange;

namespace {

constexpr int kRetries = 5;  // a failure when the counter has reached this ends the call
constexpr std::uint32_t kPollMs = 50;
constexpr std::size_t kScratchSize = 1024;

enum class Phase { Ack, Stx, Collect };

}  // namespace

int hasarExchange(Driver& driver) {
    Call call(driver);
    Reply& reply = call.reply();
    TraceLog& log = call.log();
    FrameBuilder& frame = driver.frame();
    int failures = 0;
    std::uint8_t scratch[kScratchSize];

    call.setBudget(kBudgetMs);
    reply.clearReceive();
    call.restartClock();
    Phase phase = Phase::Ack;

    // A new attempt after a NAK sent or a frame resent: it waits for the ACK.
    auto newAttempt = [&] {
        reply.clearReceive();
        call.restartClock();
        phase = Phase::Ack;
    };

    for (;;) {
        switch (phase) {
            case Phase::Ack: {
                int b = call.readByte();
                if (b == ACK) {
                    phase = Phase::Stx;
                    continue;
                }
                if (b == NAK) {
                    log.logMessage("*Warning* Recibi un NAK!: %s: %i\n", kSource, __LINE__);
                    if (failures >= kRetries)
                        return call.fail(Failure::Nak, __LINE__);
                    call.resend();
                    log.logMessage("*Warning* Reenvie el paquete: %s: %i\n", kSource, __LINE__);
                    ++failures;
                    call.restartClock();
                    call.waitForByte(kPollMs);
                    continue;
                }
                // An answer that did not follow an ACK is not heard.
                if (call.budgetPassed())
                    return call.fail(Failure::Timeout1, __LINE__);
                call.waitForByte(kPollMs);
                continue;
            }
            case Phase::Stx: {
                int b = call.readByte();
                if (b == STX) {
                    reply.RecvAppend(STX);
                    phase = Phase::Collect;
                    continue;
                }
                if (b == DC2 || b == DC4) {
                    call.extendBudget();
                    call.waitForByte(kPollMs);
                    continue;
                }
                if (call.budgetPassed())
                    return call.fail(Failure::Timeout1, __LINE__);
                call.waitForByte(kPollMs);
                continue;
            }
            case Phase::Collect:
                break;
        }

        // Phase C: collect the answer from whatever is waiting. Without an STX
        // (a long answer that wrapped over it) it reads on until the budget passes.
        int n = call.readWaiting(scratch, sizeof scratch);
        if (n == 0) {
            if (call.budgetPassed())
                return call.fail(Failure::Timeout2, __LINE__);
            call.waitForByte(kPollMs);
            continue;
        }
        if (call.budgetPassed())
            return call.fail(Failure::Timeout2, __LINE__);
        for (int i = 0; i < n; ++i)
            reply.RecvAppend(scratch[i]);
        int stx = call.stxPosition();
        if (!call.complete(stx))
            continue;

        call.takeAnswer(stx, kHasarLayout);

        if (!call.checksumOk()) {
            log.logMessage("* Warning * Status, linea %d, Fallo en CRC, envio NAK...\n", __LINE__);
            if (failures >= kRetries) {
                call.sendControl(ACK);
                return call.fail(Failure::Checksum, __LINE__);
            }
            call.sendControl(NAK);
            ++failures;
            newAttempt();
            continue;
        }

        bool sequenceRight = call.byteAt(stx + 1) == frame.lastSequence();
        bool commandRight = call.byteAt(stx + kHasarLayout.command) == frame.lastCommand();
        if (!commandRight)
            log.logMessage("* Warning * State , linea %d, CMD no coincide\n", __LINE__);
        if (!sequenceRight) {
            log.logMessage("* Warning * State , linea %d, SEQ no coincide\n", __LINE__);
            call.sendControl(ACK);
            if (failures >= kRetries)
                return call.fail(Failure::Sequence, __LINE__);
            log.logMessage("* Warning * State , linea %d, Reenvio el paquete al server\n",
                           __LINE__);
            call.resend();
            ++failures;
            newAttempt();
            continue;
        }

        call.sendControl(ACK);
        return call.checkHasarStatus();
    }
}

}  // namespace korvex::driver
