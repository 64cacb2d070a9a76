#pragma once
// The frame of one printer command: STX, SEQ, [ESC,] the command byte, the
// fields (each FS and its bytes), ETX and the checksum in upper-case hex.
// A builder starts a frame, adds its fields through the encoders, ends and
// sends it, then runs the exchange; its result is the OR of every step
// (0 or -1), and every step runs even when an earlier one failed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>

#include "driver/common/traits.h"

namespace korvex::driver {

class SerialLayer;
class TraceLog;

inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t FS = 0x1C;
inline constexpr std::uint8_t DEL = 0x7F;

// Sum of the bytes from the first STX through the first ETX (or the end);
// 0 without an STX.
std::uint32_t CalculaCRC(const std::uint8_t* buffer, std::size_t length);
// 0 when the (at most four) hex digits after the first ETX equal the sum,
// else -1 (logged when there is an ETX). `log` may be null.
int VerificaCRC(const std::uint8_t* buffer, std::size_t length, TraceLog* log);

class FrameBuilder {
  public:
    static constexpr std::size_t kFrameSize = 1024;
    static constexpr std::size_t kScratchSize = 256;  // one formatted piece, NUL included

    FrameBuilder(const Traits& traits, SerialLayer& serial, TraceLog& log);

    // A new sequence byte: 0x20-0x7F, never the last one.
    std::uint8_t NewSequence();
    // Replaces the random draws behind NewSequence (tests choose the sequence
    // byte this way); an empty function restores the seeded generator. The
    // rule still applies: draws outside 0x20-0x7F or equal to the last byte
    // are passed over.
    void setRandomSource(std::function<std::uint32_t()> source);

    void NewFrame(std::uint8_t command);
    void AddFrameByte(std::uint8_t byte);
    // Formats by printf rules into the 256-byte scratch (cut at 255) and
    // appends; the number of characters appended. Our own formats only.
    int AddFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::span<const std::uint8_t> EndFrame();
    // Writes the frame to the current port: 0, or -1 (no port, a failed
    // write, or a frame that did not fit its buffer and is not sent).
    int SendStream();

    // Field encoders; each appends FS and its bytes (CampoString without a
    // text appends nothing). 0, or -1 where told.
    int CampoRawByte(std::uint8_t byte);
    int CampoRawText(const char* text);
    int CampoByte(std::uint8_t byte, const char* validSet);
    int CampoInt(int value, int width);
    int CampoLong(long value);
    int CampoString(const char* text, int maxLength);  // -1 for no text
    int CampoDouble(double value, int width, int decimals);

    std::span<const std::uint8_t> bytes() const { return {buffer_, length_}; }
    std::uint16_t length() const { return length_; }
    // True when something did not fit since NewFrame (the frame is not sent).
    bool overflowed() const { return overflow_; }
    std::uint8_t lastSequence() const { return lastSequence_; }
    void setLastSequence(std::uint8_t seq) { lastSequence_ = seq; }
    std::uint8_t lastCommand() const { return lastCommand_; }

    // The sequence file (epsonlink): one byte, the last sequence byte.
    // Load: 0x20 when the file cannot be read or is empty. Both give the byte.
    std::uint8_t LoadLastSeq(const char* path);
    std::uint8_t SaveLastSeq(const char* path);

  private:
    bool append(const std::uint8_t* bytes, std::size_t count);
    // Appends FS and `text` (already formatted); -1 when it did not fit.
    int field(const char* text, std::size_t count);
    int fieldFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const Traits& traits_;
    SerialLayer& serial_;
    TraceLog& log_;
    std::uint8_t buffer_[kFrameSize] = {};
    std::uint16_t length_ = 0;
    bool overflow_ = false;
    std::uint8_t lastSequence_ = 0x20;
    std::uint8_t lastCommand_ = 0;
    char scratch_[kScratchSize] = {};
    std::minstd_rand random_;
    std::function<std::uint32_t()> source_;
};

}  // namespace korvex::driver
