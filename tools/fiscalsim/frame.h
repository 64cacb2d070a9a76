#pragma once
// The wire layer of the simulated printer: the checksum, the incremental
// reader that cuts the host's byte stream into frames, and the answer builder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::fiscalsim {

enum class Family { Epson, Hasar };

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kAck = 0x06;
inline constexpr char kDc2 = 0x12;
inline constexpr char kDc4 = 0x14;
inline constexpr char kNak = 0x15;
inline constexpr char kEsc = 0x1B;
inline constexpr char kFs = 0x1C;

// Sum of the byte values from STX through ETX, both included.
std::uint32_t checksumOf(std::string_view stxToEtx);
// The checksum as the printer writes it: upper-case hex, at least four digits.
std::string checksumText(std::uint32_t sum);

// One frame from the host, already cut from the stream.
struct Frame {
    std::string raw;  // every byte from STX through the last checksum digit
    std::uint8_t seq = 0;
    std::uint8_t command = 0;
    std::vector<std::string> fields;
    bool checksumOk = false;
    bool wellFormed = true;  // false: a Hasar frame without its ESC
};

// What the reader made of the bytes fed so far.
struct ReadEvent {
    enum Kind { FrameDone, Stray } kind;
    Frame frame;        // FrameDone
    std::string bytes;  // Stray: bytes outside any frame (ACK, NAK, noise)
};

// Cuts frames out of the host's byte stream. A frame runs from STX to ETX and
// then as many hex digits as its sum needs (four, more above 0xFFFF); a byte
// that is not a hex digit ends the checksum early, and a STX inside a frame
// starts a new one, so a host that gave up half-way never wedges the reader.
class FrameReader {
  public:
    explicit FrameReader(Family family) : family_(family) {}
    std::vector<ReadEvent> feed(std::string_view bytes);

  private:
    void finish(std::vector<ReadEvent>& out);
    void flushStray(std::vector<ReadEvent>& out);
    enum class Phase { Outside, Body, Checksum };
    Family family_;
    Phase phase_ = Phase::Outside;
    std::string buf_;
    std::string stray_;
    std::size_t digitsWanted_ = 4;
};

// Builds an answer: STX, SEQ, (Hasar) ESC, command, FS, the two status words in
// four hex digits, each data field after an FS, ETX and the checksum.
std::string buildAnswer(Family family, std::uint8_t seq, std::uint8_t command,
                        std::uint16_t printerWord, std::uint16_t fiscalWord,
                        const std::vector<std::string>& fields);

std::string hex4(std::uint16_t v);
// "02 41 2A" style, for the byte log.
std::string hexDump(std::string_view bytes);

}  // namespace korvex::fiscalsim
