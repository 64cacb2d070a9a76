#pragma once
// Frames written out from the printer's frame layout, for the tests: STX, the
// sequence byte, (Hasar) ESC, the command byte, FS before each field, ETX and
// the sum of every byte from STX through ETX in four upper-case hex digits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/fiscalsim/core.h"

namespace korvex::fiscalsim::test {

inline std::string withSum(std::string body) {
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", sum);
    return body + buf;
}

inline std::string frameOf(Family fam, unsigned char seq, unsigned char cmd,
                           const std::vector<std::string>& fields = {}) {
    std::string b = "\x02";
    b += static_cast<char>(seq);
    if (fam == Family::Hasar)
        b += '\x1b';
    b += static_cast<char>(cmd);
    for (const auto& f : fields)
        b += '\x1c' + f;
    b += '\x03';
    return withSum(b);
}

// What an answer carries, cut by its layout.
struct Answer {
    bool ok = false;  // STX, ETX and a right checksum
    unsigned char seq = 0, cmd = 0;
    std::string printer, fiscal;
    std::vector<std::string> fields;  // data fields only
};

inline Answer parseAnswer(Family fam, const std::string& a) {
    Answer r;
    std::size_t stx = a.find('\x02'), etx = a.find('\x03');
    if (stx == std::string::npos || etx == std::string::npos || etx + 5 > a.size())
        return r;
    std::string body = a.substr(stx, etx - stx + 1);
    std::string want = withSum(body);
    r.ok = want == a.substr(stx, want.size());
    std::size_t p = stx + 1;
    r.seq = static_cast<unsigned char>(a[p++]);
    if (fam == Family::Hasar)
        ++p;
    r.cmd = static_cast<unsigned char>(a[p++]);
    std::vector<std::string> parts;
    for (std::size_t i = p; i < etx; ++i) {
        if (a[i] == '\x1c') {
            parts.emplace_back();
        } else if (!parts.empty()) {
            parts.back() += a[i];
        }
    }
    if (parts.size() >= 2) {
        r.printer = parts[0];
        r.fiscal = parts[1];
        r.fields.assign(parts.begin() + 2, parts.end());
    }
    return r;
}

inline std::string joined(const std::vector<Emission>& es) {
    std::string s;
    for (const auto& e : es)
        s += e.bytes;
    return s;
}

// A core with an in-memory journal and a fixed clock, and a sequence byte
// that moves on with every frame as a host's does.
struct Bench {
    explicit Bench(Family f, int lineMs = 0, std::string statePath = "")
        : family(f), core(f, [&] {
              CoreOptions o;
              o.lineMs = lineMs;
              o.printer.clock = [] { return std::time_t(1714557600); };  // 2024-05-01 local-ish
              o.printer.journal = [this](const std::string& l) { journal.push_back(l); };
              o.printer.statePath = statePath;
              return o;
          }()) {}

    // Sends one command with a fresh sequence byte; gives its answer (the
    // Hasar ACK taken off).
    Answer send(unsigned char cmd, const std::vector<std::string>& fields = {}) {
        seq = static_cast<unsigned char>(seq >= 0x7F ? 0x21 : seq + 1);
        last = joined(core.receive(frameOf(family, seq, cmd, fields)));
        std::string a = last;
        if (family == Family::Hasar && !a.empty() && a[0] == '\x06')
            a.erase(0, 1);
        return parseAnswer(family, a);
    }

    Family family;
    std::vector<std::string> journal;
    Core core;
    unsigned char seq = 0x30;
    std::string last;
};

inline const std::string kDel = "\x7f";

}  // namespace korvex::fiscalsim::test
