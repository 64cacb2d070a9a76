/*
 * Turns control lines into the settings of a FaultPlan and picks out the held lines that a command
 * releases. applyControl splits a line into words and sets counters or status bits; an "on" line
 * goes to applyOn, which tries the held line on a scratch plan and stores it as a trigger. For a
 * new frame, Core asks fireTriggers for the lines due and passes them back through applyControl
 * before it answers. The counts set here are run down by Core as frames and answers go by.
 */
#include "tools/fiscalsim/faults.h"

#include <sstream>
#include <vector>

namespace korvex::fiscalsim {

namespace {

// A missing word counts as 1, so "nak" means "nak 1". Zero is accepted and turns a fault off. On
// failure `out` keeps its value. Callers that require the number must check the word count
// themselves.
bool readCount(const std::vector<std::string>& w, std::size_t i, int& out) {
    if (i >= w.size()) {
        out = 1;
        return true;
    }
    try {
        std::size_t used = 0;
        int v = std::stoi(w[i], &used);
        // stoi stops at the first character it can't use, so "3x" is caught by comparing the
        // length used.
        if (used != w[i].size() || v < 0)
            return false;
        out = v;
        return true;
    } catch (...) {
        // stoi throws both for text without a number and for one too large for an int.
        return false;
    }
}

bool readHex(const std::string& s, std::uint16_t& out) {
    try {
        std::size_t used = 0;
        unsigned long v = std::stoul(s, &used, 16);
        // The range is checked before the cast, which would otherwise drop the high bits without
        // notice.
        if (used != s.size() || v > 0xFFFF)
            return false;
        out = static_cast<std::uint16_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// "42", "0x42" or "42,62,0x45": command bytes.
bool readCommands(const std::string& s, std::vector<std::uint8_t>& out) {
    std::size_t from = 0;
    // The bound is <= so that a trailing comma yields one more, empty piece: "42," is refused
    // rather than read as "42".
    while (from <= s.size()) {
        std::size_t comma = s.find(',', from);
        if (comma == std::string::npos)
            comma = s.size();
        std::string one = s.substr(from, comma - from);
        if (one.rfind("0x", 0) == 0 || one.rfind("0X", 0) == 0)
            one.erase(0, 2);
        std::uint16_t b = 0;
        // At most two digits after the prefix, so the value fits the one-byte command.
        if (one.empty() || one.size() > 2 || !readHex(one, b))
            return false;
        out.push_back(static_cast<std::uint8_t>(b));
        from = comma + 1;
    }
    return !out.empty();
}

// on CMDS [skip K] [every] LINE
std::string applyOn(FaultPlan& p, const std::vector<std::string>& w, const std::string& text) {
    const std::string usage = "usage: on HEX[,HEX...] [skip K] [every] CONTROL-LINE";
    Trigger t;
    if (w.size() < 3 || !readCommands(w[1], t.commands))
        return usage;
    std::size_t at = 2;
    // The number after "skip" is required here, since readCount would take a missing one as 1. A
    // bare "skip" at the end is instead tried as the held line and refused as unknown.
    if (at + 1 < w.size() && w[at] == "skip") {
        if (!readCount(w, at + 1, t.skip))
            return usage;
        at += 2;
    }
    if (at < w.size() && w[at] == "every") {
        t.every = true;
        ++at;
    }
    if (at >= w.size())
        return usage;
    // "counter" is handled by Core::control and is unknown to applyControl, through which held
    // lines are run.
    if (w[at] == "on" || w[at] == "reset" || w[at] == "counter")
        return "not after on: " + w[at];
    for (std::size_t i = at; i < w.size(); ++i)
        t.line += (i == at ? "" : " ") + w[i];
    // The held line is checked now, so a typing error shows when it is given.
    FaultPlan scratch;
    // Core ignores the result when a trigger fires, so this trial is where an error gets reported.
    if (std::string err = applyControl(scratch, t.line); !err.empty())
        return err + " (in: " + text + ")";
    p.triggers.push_back(std::move(t));
    return "";
}

}  // namespace

// With skip 2, the first two matching frames only count down and the third fires. A trigger marked
// `every` keeps its skip at 0 from then on, so it fires on each later match. The lines are
// returned rather than applied here, so the list isn't changed by them during the walk.
std::vector<std::string> fireTriggers(FaultPlan& p, std::uint8_t command) {
    std::vector<std::string> lines;
    for (auto it = p.triggers.begin(); it != p.triggers.end();) {
        bool mine = false;
        for (std::uint8_t c : it->commands)
            mine = mine || c == command;
        if (!mine) {
            ++it;
        } else if (it->skip > 0) {
            --it->skip;
            ++it;
        } else {
            lines.push_back(it->line);
            // erase gives the iterator after the removed trigger, so the loop must not advance
            // again.
            it = it->every ? it + 1 : p.triggers.erase(it);
        }
    }
    return lines;
}

std::string applyControl(FaultPlan& p, std::string_view line) {
    std::string text(line);
    if (auto hash = text.find('#'); hash != std::string::npos)
        text.erase(hash);
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string t; in >> t;)
        w.push_back(t);
    if (w.empty())
        return "";
    const std::string& c = w[0];
    int n = 1;
    // Sets the field rather than adding to it: "nak 3" followed by "nak 1" leaves 1. Extra words
    // or a bad count leave the plan as it was.
    auto counted = [&](int& field, std::size_t at) -> std::string {
        if (w.size() > at + 1 || !readCount(w, at, n))
            return "bad count in: " + text;
        field = n;
        return "";
    };
    if (c == "silence")
        return counted(p.silence, 1);
    if (c == "stx-silence")
        return counted(p.stxSilence, 1);
    if (c == "nak")
        return counted(p.nak, 1);
    if (c == "bad-checksum")
        return counted(p.badChecksum, 1);
    if (c == "bad-seq")
        return counted(p.badSeq, 1);
    if (c == "bad-cmd")
        return counted(p.badCmd, 1);
    if (c == "long-answer")
        return counted(p.longAnswer, 1);
    if (c == "no-ack")
        return counted(p.noAck, 1);
    if (c == "lose")
        return counted(p.lose, 1);
    if (c == "refuse") {
        // refuse [N] [fiscal HEX]
        std::vector<std::string> rest(w.begin() + 1, w.end());
        std::uint16_t bits = 1u << 5;
        // The optional pair is taken off the end first, so that at most a count remains: "refuse 2
        // fiscal 10" leaves "2".
        if (rest.size() >= 2 && rest[rest.size() - 2] == "fiscal") {
            if (!readHex(rest.back(), bits) || bits == 0)
                return "usage: refuse [N] [fiscal HEX]";
            rest.resize(rest.size() - 2);
        }
        if (rest.size() > 1 || !readCount(rest, 0, n))
            return "usage: refuse [N] [fiscal HEX]";
        p.refuse = n;
        p.refuseFiscal = bits;
        return "";
    }
    if (c == "delay") {
        int ms = 0;
        // The size test makes MS mandatory; only N may fall back to 1.
        if (w.size() < 2 || w.size() > 3 || !readCount(w, 1, ms) || !readCount(w, 2, n))
            return "usage: delay MS [N]";
        p.delayMs = ms;
        p.delayFrames = n;
        return "";
    }
    if (c == "on")
        return applyOn(p, w, text);
    if (c == "partial") {
        std::vector<std::string> rest(w.begin() + 1, w.end());
        bool other = false;
        // "other-seq" is recognised only as the last word, after the count if there is one.
        if (!rest.empty() && rest.back() == "other-seq") {
            other = true;
            rest.pop_back();
        }
        if (rest.size() > 1 || !readCount(rest, 0, n))
            return "bad count in: " + text;
        p.partial = n;
        p.partialOtherSeq = other;
        return "";
    }
    if (c == "dc2" || c == "dc4") {
        int every = 0, total = 0;
        // A zero interval is refused because Core's waiting loop steps by it. "dc2 500 1200", with
        // no printing time, gives two DC2 bytes 500 ms apart and the answer 200 ms after the
        // second.
        if (w.size() < 3 || w.size() > 4 || !readCount(w, 1, every) || !readCount(w, 2, total) ||
            every <= 0 || !readCount(w, 3, n))
            return "usage: " + c + " EVERY_MS TOTAL_MS [N]";
        p.busy = BusySpec{n, every, total, c == "dc2" ? char(0x12) : char(0x14)};
        return "";
    }
    if (c == "status" || c == "set" || c == "clear") {
        std::uint16_t bits = 0;
        if (w.size() < 3 || (w[1] != "printer" && w[1] != "fiscal") || !readHex(w[2], bits))
            return "usage: " + c + " printer|fiscal HEX" + (c == "status" ? " [N]" : "");
        bool printer = w[1] == "printer";
        // "status" bits last for N frames, while "set" and "clear" change the sticky word and
        // leave its other bits alone: clearing 1 from 21 hex leaves 20.
        if (c == "status") {
            if (w.size() > 4 || !readCount(w, 3, n))
                return "bad count in: " + text;
            // A new transient set replaces the old one, so a script reads as it runs.
            p.statusFrames = n;
            // Naming one word zeroes the other, so "status printer" ends an earlier "status
            // fiscal".
            p.statusPrinter = printer ? bits : 0;
            p.statusFiscal = printer ? 0 : bits;
        } else if (w.size() != 3) {
            return "usage: " + c + " printer|fiscal HEX";
        } else if (c == "set") {
            (printer ? p.stickyPrinter : p.stickyFiscal) |= bits;
        } else {
            (printer ? p.stickyPrinter : p.stickyFiscal) &= static_cast<std::uint16_t>(~bits);
        }
        return "";
    }
    if (c == "reset" && w.size() == 1) {
        // Armed triggers and sticky bits go too. The printer's document counters live outside the
        // plan and stay.
        p = FaultPlan{};
        return "";
    }
    return "unknown control command: " + text;
}

}  // namespace korvex::fiscalsim
