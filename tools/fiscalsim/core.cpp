#include "tools/fiscalsim/core.h"

#include <sstream>

namespace korvex::fiscalsim {

namespace {

// Another byte in the sequence range 0x20-0x7F.
std::uint8_t otherSeq(std::uint8_t seq) {
    return static_cast<std::uint8_t>(0x20 + ((seq - 0x20 + 1) % 96));
}

// While it prints for longer than this, the printer says it is busy.
constexpr int kBusyCadenceMs = 1000;

}  // namespace

Core::Core(Family family, CoreOptions options)
    : family_(family), opt_(std::move(options)), reader_(family), printer_(family, opt_.printer) {}

std::string Core::control(std::string_view line) {
    // The document counters are the printer's, not a fault: "counter NAME LAST".
    std::istringstream in{std::string(line.substr(0, line.find('#')))};
    std::string word, name, last, more;
    if (in >> word && word == "counter") {
        in >> name >> last >> more;
        long value = -1;
        try {
            std::size_t used = 0;
            value = std::stol(last, &used);
            if (used != last.size())
                value = -1;
        } catch (...) {
        }
        if (!more.empty() || value < 0)
            return "usage: counter NAME LAST";
        if (!printer_.presetCounter(name, value))
            return "unknown counter: " + name;
        return "";
    }
    return applyControl(plan_, line);
}

void Core::emit(std::vector<Emission>& out, int delayMs, std::string bytes) {
    if (opt_.byteLog)
        opt_.byteLog("tx", bytes);
    out.push_back(Emission{delayMs, std::move(bytes)});
}

std::vector<Emission> Core::receive(std::string_view bytes) {
    std::vector<Emission> out;
    for (ReadEvent& e : reader_.feed(bytes)) {
        if (e.kind == ReadEvent::Stray) {
            if (opt_.byteLog)
                opt_.byteLog("rx", e.bytes);
            for (char c : e.bytes) {
                // A NAK for an answer: say it again. ACKs and noise need nothing.
                if (c != kNak || lastSent_.empty())
                    continue;
                std::string again;
                if (family_ == Family::Hasar)
                    again += kAck;
                again += corrupt(lastSent_);
                emit(out, 0, std::move(again));
            }
        } else {
            if (opt_.beforeFrame)
                opt_.beforeFrame();
            if (opt_.byteLog)
                opt_.byteLog("rx", e.frame.raw);
            onFrame(e.frame, out);
        }
    }
    return out;
}

std::string Core::corrupt(const std::string& answer) {
    std::string a = answer;
    std::size_t cmdPos = family_ == Family::Hasar ? 3 : 2;
    bool touched = false;
    if (plan_.badSeq > 0 && a.size() > 1) {
        --plan_.badSeq;
        a[1] = static_cast<char>(otherSeq(static_cast<std::uint8_t>(a[1])));
        touched = true;
    }
    if (plan_.badCmd > 0 && a.size() > cmdPos) {
        --plan_.badCmd;
        a[cmdPos] = static_cast<char>(static_cast<std::uint8_t>(a[cmdPos]) ^ 0x01);
        touched = true;
    }
    std::size_t etx = a.find(kEtx);
    if (etx != std::string::npos && touched) {
        // The fault is in the byte, not in the checksum: it stays right for what is sent.
        a = a.substr(0, etx + 1) + checksumText(checksumOf(std::string_view(a).substr(0, etx + 1)));
    }
    if (plan_.badChecksum > 0 && etx != std::string::npos) {
        --plan_.badChecksum;
        std::uint32_t sum = checksumOf(std::string_view(a).substr(0, etx + 1));
        a = a.substr(0, etx + 1) + checksumText(sum + 1);
    }
    return a;
}

void Core::onFrame(const Frame& f, std::vector<Emission>& out) {
    if (!f.checksumOk || !f.wellFormed) {
        emit(out, 0, std::string(1, kNak));
        return;
    }
    const bool resend = lastFrame_ && *lastFrame_ == f.raw;
    if (!resend)
        for (const std::string& line : fireTriggers(plan_, f.command))
            applyControl(plan_, line);  // checked when it was armed

    // A printer that says nothing for a while: all it sends for this frame
    // (the Hasar ACK too) waits, with not even a DC2 before it.
    int holdMs = 0;
    if (plan_.delayFrames > 0) {
        --plan_.delayFrames;
        holdMs = plan_.delayMs;
    }
    const std::size_t first = out.size();
    answerFrame(f, resend, out);
    if (holdMs > 0 && out.size() > first)
        out[first].delayMs += holdMs;
}

void Core::answerFrame(const Frame& f, bool resend, std::vector<Emission>& out) {
    if (plan_.silence > 0) {
        --plan_.silence;
        return;
    }
    if (plan_.nak > 0) {
        --plan_.nak;
        emit(out, 0, std::string(1, kNak));
        return;
    }

    std::uint16_t condP = plan_.stickyPrinter, condF = plan_.stickyFiscal;
    if (plan_.statusFrames > 0) {
        --plan_.statusFrames;
        condP |= plan_.statusPrinter;
        condF |= plan_.statusFiscal;
    }

    int printMs = 0;
    std::string answer;
    if (resend) {
        // The host did not hear us and sent the same frame again: answer it
        // again without doing the work twice.
        answer = lastAnswer_;
    } else {
        Outcome o;
        if (plan_.refuse > 0) {
            // Refused as the printer refuses what it will not do now: nothing runs.
            --plan_.refuse;
            o.fiscalBits = plan_.refuseFiscal;
        } else {
            o = printer_.execute(f, condP, condF);
        }
        if (o.zClosed) {
            plan_.stickyFiscal &= static_cast<std::uint16_t>(~bits::kDayCloseNeeded);
            condF &= static_cast<std::uint16_t>(~bits::kDayCloseNeeded);
        }
        std::vector<std::string> fields = o.fields;
        if (plan_.longAnswer > 0) {
            --plan_.longAnswer;
            fields.push_back(std::string(1100, 'X'));
        }
        answer = buildAnswer(family_, f.seq, f.command, printer_.printerWord(condP | o.printerBits),
                             printer_.fiscalWord(condF | o.fiscalBits), fields);
        lastFrame_ = f.raw;
        lastAnswer_ = answer;
        printMs = o.lines * opt_.lineMs;
    }

    if (family_ == Family::Hasar) {
        if (plan_.noAck > 0) {
            --plan_.noAck;
        } else {
            emit(out, 0, std::string(1, kAck));
        }
    }

    // The wait before the answer, with DC2 or DC4 at a cadence while it lasts.
    int waitMs = printMs, everyMs = kBusyCadenceMs;
    char busyByte = kDc2;
    if (plan_.busy.remaining > 0) {
        --plan_.busy.remaining;
        waitMs += plan_.busy.totalMs;
        everyMs = plan_.busy.everyMs;
        busyByte = plan_.busy.byte;
    }
    int waited = 0;
    while (everyMs > 0 && waited + everyMs < waitMs) {
        emit(out, everyMs, std::string(1, busyByte));
        waited += everyMs;
    }
    int delay = waitMs - waited;

    if (plan_.stxSilence > 0) {
        --plan_.stxSilence;
        lastSent_.clear();
        emit(out, delay, std::string(1, kStx));
        return;
    }
    if (plan_.partial > 0) {
        --plan_.partial;
        std::string cut = answer.substr(0, answer.find(kEtx));
        if (plan_.partialOtherSeq)
            cut[1] = static_cast<char>(otherSeq(static_cast<std::uint8_t>(cut[1])));
        lastSent_.clear();
        emit(out, delay, std::move(cut));
        return;
    }
    lastSent_ = answer;
    if (plan_.lose > 0) {
        // Done and answered, but the answer is lost on the line: the host hears
        // nothing (a NAK from it would still bring the answer again).
        --plan_.lose;
        return;
    }
    emit(out, delay, corrupt(answer));
}

}  // namespace korvex::fiscalsim
