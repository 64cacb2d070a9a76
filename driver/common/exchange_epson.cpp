// The epsonlink reply machine. The printer answers the frame directly (no
// ACK of its own); every attempt has its own 5000 ms budget, and each kind of
// failure has its own counter: the seventh failure of one kind ends the call.
#include "driver/common/exchange.h"
#include "driver/common/exchange_internal.h"

namespace korvex::driver {

using namespace exchange;

namespace {

constexpr int kRetries = 5;  // a failure whose counter is above this ends the call
constexpr std::uint32_t kPollMs = 21;

}  // namespace

int epsonExchange(Driver& driver) {
    Call call(driver);
    Reply& reply = call.reply();
    TraceLog& log = call.log();
    FrameBuilder& frame = driver.frame();
    int naks = 0, checksums = 0, sequences = 0, sequenceAndCommand = 0;

    // Sends ACK and either ends the call with S or resends the frame; true
    // when a new attempt follows.
    auto sequenceFailure = [&](int& counter, int line, int* result) {
        call.sendControl(ACK);
        if (counter > kRetries) {
            *result = call.fail(Failure::Sequence, line);
            return false;
        }
        log.logMessage("* Warning * State , linea %d, Reenvio el paquete al server\n", __LINE__);
        call.resend();
        ++counter;
        return true;
    };

    for (;;) {
        call.setBudget(kBudgetMs);
        reply.clearReceive();
        call.restartClock();

        // Phase 1: wait for the answer's STX.
        bool retry = false;
        for (;;) {
            int b = call.readByte();
            if (b < 0) {
                if (call.budgetPassed())
                    return call.fail(Failure::Timeout1, __LINE__);
                call.waitForByte(kPollMs);
                continue;
            }
            if (b == STX) {
                reply.RecvAppend(STX);
                break;
            }
            if (b == DC2 || b == DC4) {
                call.extendBudget();
                continue;
            }
            if (b == NAK) {
                log.logMessage("*Warning* Recibi un NAK!: %s: %i\n", kSource, __LINE__);
                if (naks > kRetries)
                    return call.fail(Failure::Nak, __LINE__);
                call.resend();
                log.logMessage("*Warning* Reenvie el paquete: %s: %i\n", kSource, __LINE__);
                ++naks;
                retry = true;
                break;
            }
            // Anything else before the STX, ACK included, is not the answer.
        }
        if (retry)
            continue;

        // Phase 2: collect the answer. Bytes keep the call reading; the budget
        // is looked at only while nothing is waiting.
        for (;;) {
            int b = call.readByte();
            if (b < 0) {
                if (!call.budgetPassed()) {
                    call.waitForByte(kPollMs);
                    continue;
                }
                int stx = call.stxPosition();
                if (stx >= 0 && stx + 1 == reply.receiveCount())
                    return call.fail(Failure::Timeout2, __LINE__);
                if (stx < 0)
                    return call.fail(Failure::NoStx, __LINE__);
                if (call.byteAt(stx + 1) != frame.lastSequence())
                    return call.fail(Failure::BadSeq, __LINE__);
                // A stalled answer to this very frame: ask for it again.
                int result = -1;
                if (!sequenceFailure(sequences, __LINE__, &result))
                    return result;
                retry = true;
                break;
            }
            reply.RecvAppend(static_cast<std::uint8_t>(b));
            int stx = call.stxPosition();
            if (stx < 0)
                return call.fail(Failure::NoStx, __LINE__);
            if (!call.complete(stx))
                continue;

            call.takeAnswer(stx, kEpsonLayout);

            if (!call.checksumOk()) {
                log.logMessage("* Warning * Status, linea %d, Fallo en CRC, envio NAK...\n",
                               __LINE__);
                if (checksums > kRetries) {
                    call.sendControl(ACK);
                    return call.fail(Failure::Checksum, __LINE__);
                }
                // The printer repeats its answer on a NAK: nothing is resent.
                call.sendControl(NAK);
                ++checksums;
                retry = true;
                break;
            }

            bool sequenceRight = call.byteAt(stx + 1) == frame.lastSequence();
            bool commandRight = call.byteAt(stx + kEpsonLayout.command) == frame.lastCommand();
            if (!commandRight)
                log.logMessage("* Warning * State , linea %d, CMD no coincide\n", __LINE__);
            if (!sequenceRight) {
                log.logMessage("* Warning * State , linea %d, SEQ no coincide\n", __LINE__);
                int result = -1;
                if (!sequenceFailure(commandRight ? sequences : sequenceAndCommand, __LINE__,
                                     &result))
                    return result;
                retry = true;
                break;
            }

            call.sendControl(ACK);
            return call.checkEpsonStatus();
        }
        if (retry)
            continue;
    }
}

}  // namespace korvex::driver
