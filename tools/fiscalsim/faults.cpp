#include "tools/fiscalsim/faults.h"

#include <sstream>
#include <vector>

namespace korvex::fiscalsim {

namespace {

bool readCount(const std::vector<std::string>& w, std::size_t i, int& out) {
    if (i >= w.size()) {
        out = 1;
        return true;
    }
    try {
        std::size_t used = 0;
        int v = std::stoi(w[i], &used);
        if (used != w[i].size() || v < 0)
            return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

bool readHex(const std::string& s, std::uint16_t& out) {
    try {
        std::size_t used = 0;
        unsigned long v = std::stoul(s, &used, 16);
        if (used != s.size() || v > 0xFFFF)
            return false;
        out = static_cast<std::uint16_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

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
    if (c == "partial") {
        std::vector<std::string> rest(w.begin() + 1, w.end());
        bool other = false;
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
        if (c == "status") {
            if (w.size() > 4 || !readCount(w, 3, n))
                return "bad count in: " + text;
            // A new transient set replaces the old one, so a script reads as it runs.
            p.statusFrames = n;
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
        p = FaultPlan{};
        return "";
    }
    return "unknown control command: " + text;
}

}  // namespace korvex::fiscalsim
