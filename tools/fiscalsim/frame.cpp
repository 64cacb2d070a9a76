/*
 * Turns the host's bytes into frames and stray runs, and status words into answer bytes. feed()
 * walks three phases, Outside, Body and Checksum, whose state outlives the call, so a frame may
 * arrive split over several feeds. When enough digits are in, or another byte cuts them short,
 * finish() parses buf_ into a Frame and returns to Outside. Reader and builder share checksumOf()
 * and checksumText(), so they agree on the digit count.
 */
#include "tools/fiscalsim/frame.h"

#include <cstdio>

namespace korvex::fiscalsim {

std::uint32_t checksumOf(std::string_view bytes) {
    std::uint32_t sum = 0;
    // Unsigned, so a byte of 0x80 or above adds 128 to 255 and not a negative number.
    for (unsigned char c : bytes)
        sum += c;
    return sum;
}

std::string checksumText(std::uint32_t sum) {
    char buf[16];
    // The 4 is a minimum width: STX, 'A', ETX sum to 0x46 and give "0046", while 0x10000 gives
    // five digits.
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(sum));
    return buf;
}

std::string hex4(std::uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

std::string hexDump(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::vector<ReadEvent> FrameReader::feed(std::string_view bytes) {
    std::vector<ReadEvent> out;
    for (char c : bytes) {
        switch (phase_) {
            case Phase::Outside:
                if (c == kStx) {
                    // Stray bytes seen earlier go out first, so events keep the order of the
                    // bytes.
                    flushStray(out);
                    buf_.assign(1, c);
                    phase_ = Phase::Body;
                } else {
                    stray_ += c;
                }
                break;
            case Phase::Body:
                if (c == kStx) {
                    // The host started over: what came before is dropped.
                    buf_.assign(1, c);
                } else {
                    buf_ += c;
                    if (c == kEtx) {
                        // Summed now, while buf_ still ends at ETX; the host's digits are appended
                        // to it later.
                        std::uint32_t sum = checksumOf(buf_);
                        digitsWanted_ = checksumText(sum).size();
                        phase_ = Phase::Checksum;
                    }
                }
                break;
            case Phase::Checksum:
                if (isHex(c)) {
                    buf_ += c;
                    std::size_t etx = buf_.find(kEtx);
                    if (buf_.size() - etx - 1 >= digitsWanted_)
                        finish(out);
                } else {
                    finish(out);
                    // The byte that cut the checksum short belongs to what follows.
                    std::vector<ReadEvent> more = feed(std::string_view(&c, 1));
                    for (auto& e : more)
                        out.push_back(std::move(e));
                }
                break;
        }
    }
    flushStray(out);
    return out;
}

void FrameReader::flushStray(std::vector<ReadEvent>& out) {
    if (stray_.empty())
        return;
    ReadEvent e{ReadEvent::Stray, {}, std::move(stray_)};
    stray_.clear();
    out.push_back(std::move(e));
}

void FrameReader::finish(std::vector<ReadEvent>& out) {
    phase_ = Phase::Outside;
    Frame f;
    f.raw = std::move(buf_);
    buf_.clear();
    std::size_t etx = f.raw.find(kEtx);
    // A view into f.raw, so f must not be moved before the sum is compared.
    std::string_view body(f.raw.data(), etx + 1);
    std::string digits = f.raw.substr(etx + 1);
    std::uint32_t sent = digits.size() >= 4
                             ? static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16))
                             : 0xFFFFFFFFu;
    f.checksumOk = digits.size() >= 4 && sent == checksumOf(body);
    // Position 0 is STX. The tests against etx keep a short frame such as STX ETX from being read
    // past its body; it comes out with wellFormed false.
    std::size_t pos = 1;
    if (pos < etx)
        f.seq = static_cast<std::uint8_t>(f.raw[pos++]);
    if (family_ == Family::Hasar) {
        if (pos < etx && f.raw[pos] == kEsc) {
            ++pos;
        } else {
            f.wellFormed = false;
        }
    }
    if (pos < etx) {
        f.command = static_cast<std::uint8_t>(f.raw[pos++]);
    } else {
        f.wellFormed = false;
    }
    // Fields: each begins with FS; bytes before the first FS would be noise.
    while (pos < etx) {
        // Two FS in a row leave an empty field, so later fields keep their positions.
        if (f.raw[pos] == kFs) {
            f.fields.emplace_back();
        } else if (!f.fields.empty()) {
            f.fields.back() += f.raw[pos];
        }
        ++pos;
    }
    out.push_back(ReadEvent{ReadEvent::FrameDone, std::move(f), {}});
}

std::string buildAnswer(Family family, std::uint8_t seq, std::uint8_t command,
                        std::uint16_t printerWord, std::uint16_t fiscalWord,
                        const std::vector<std::string>& fields) {
    std::string a;
    a += kStx;
    a += static_cast<char>(seq);
    if (family == Family::Hasar)
        a += kEsc;
    a += static_cast<char>(command);
    a += kFs;
    a += hex4(printerWord);
    a += kFs;
    a += hex4(fiscalWord);
    for (const auto& f : fields) {
        a += kFs;
        a += f;
    }
    a += kEtx;
    // At this point the answer ends at ETX, so the sum covers STX through ETX.
    a += checksumText(checksumOf(a));
    return a;
}

}  // namespace korvex::fiscalsim
