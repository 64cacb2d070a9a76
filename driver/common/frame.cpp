/*
 * Builds one printer command at a time in a fixed buffer, checks checksums and keeps the last
 * sequence byte, which can be loaded from and saved to a file. NewFrame resets the buffer and
 * writes the leading bytes, the encoders add fields through append, EndFrame adds ETX and
 * checksum, and SendStream writes the bytes to the current port; the calls must come in that
 * order. The formatted encoders share scratch_. An append that does not fit sets overflow_, which
 * lasts until the next NewFrame and makes SendStream refuse the frame.
 */
#include "driver/common/frame.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "driver/common/serial.h"
#include "driver/common/trace_log.h"
#include "platform/os/clock.h"

namespace korvex::driver {

std::uint32_t CalculaCRC(const std::uint8_t* buffer, std::size_t length) {
    if (!buffer)
        return 0;
    std::size_t i = 0;
    // Bytes ahead of the first STX stay out of the sum; without an STX, i reaches length and the
    // loop below never runs.
    while (i < length && buffer[i] != STX)
        ++i;
    std::uint32_t sum = 0;
    for (; i < length; ++i) {
        // Adding before the ETX test counts the ETX itself: the bytes 02 20 2A 03 give 0x4F.
        sum += buffer[i];
        if (buffer[i] == ETX)
            break;
    }
    return sum;
}

int VerificaCRC(const std::uint8_t* buffer, std::size_t length, TraceLog* log) {
    std::uint32_t sum = CalculaCRC(buffer, length);
    if (!buffer)
        return -1;
    std::size_t etx = 0;
    while (etx < length && buffer[etx] != ETX)
        ++etx;
    if (etx == length)
        return -1;
    // At most four digits, and never past the received bytes.
    char digits[5] = {};
    for (std::size_t k = 0; k < 4 && etx + 1 + k < length; ++k)
        digits[k] = static_cast<char>(buffer[etx + 1 + k]);
    // strtoul takes either letter case and stops at the first character that is not a hex digit,
    // so 004F reads as 0x4F.
    unsigned long received = std::strtoul(digits, nullptr, 16);
    if (received == sum)
        return 0;
    if (log)
        log->logMessage("*Error* -> VerficaCRC, linea %d, Yields:%lX Recv: %lX \n", __LINE__,
                        static_cast<unsigned long>(sum), received);
    return -1;
}

// Keeps references only, so the traits, the serial layer and the log must outlive the builder.
FrameBuilder::FrameBuilder(const Traits& traits, SerialLayer& serial, TraceLog& log)
    : traits_(traits), serial_(serial), log_(log) {}

void FrameBuilder::setRandomSource(std::function<std::uint32_t()> source) {
    source_ = std::move(source);
}

std::uint8_t FrameBuilder::NewSequence() {
    // Seeded anew for every frame with the time in seconds plus the tick count.
    // The generator is this library's own, never the C library's shared one.
    random_.seed(static_cast<std::uint32_t>(std::time(nullptr)) + os::clock().tickMs());
    // The cap ends the loop when a replaced source never gives a usable byte. The fallback is then
    // the last byte plus one, 0x41 to 0x42, or 0x21 when the last one is 0x7F or out of range.
    for (int draws = 0; draws < 4096; ++draws) {
        std::uint32_t r = source_ ? source_() : static_cast<std::uint32_t>(random_());
        std::uint8_t b = static_cast<std::uint8_t>(r & 0xFF);
        if (b >= 0x20 && b <= 0x7F && b != lastSequence_)
            return b;
    }
    // A source that keeps giving unusable draws still gets a sound byte.
    return lastSequence_ >= 0x20 && lastSequence_ < 0x7F ? lastSequence_ + 1 : 0x21;
}

void FrameBuilder::NewFrame(std::uint8_t command) {
    std::memset(buffer_, 0, sizeof buffer_);
    std::uint8_t seq = NewSequence();
    // Stored only now, because NewSequence compares its draws with the previous frame's byte.
    lastSequence_ = seq;
    lastCommand_ = command;
    // Both resets come before the leading bytes: append writes at length_, and a stale overflow_
    // would keep the new frame from being sent.
    length_ = 0;
    overflow_ = false;
    AddFrameByte(STX);
    AddFrameByte(seq);
    if (traits_.escAfterSequence)
        AddFrameByte(ESC);
    AddFrameByte(command);
}

bool FrameBuilder::append(const std::uint8_t* bytes, std::size_t count) {
    // length_ never exceeds kFrameSize, since an append adds at most the room left, so this
    // subtraction cannot wrap.
    std::size_t room = kFrameSize - length_;
    std::size_t n = count <= room ? count : room;
    // What fits is still copied: with 1020 bytes used, a 10-byte piece puts in 4 and sets
    // overflow_.
    std::memcpy(buffer_ + length_, bytes, n);
    length_ = static_cast<std::uint16_t>(length_ + n);
    if (n < count)
        overflow_ = true;
    return n == count;
}

void FrameBuilder::AddFrameByte(std::uint8_t byte) {
    append(&byte, 1);
}

int FrameBuilder::AddFormatted(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(scratch_, sizeof scratch_, format, ap);
    va_end(ap);
    if (n < 0)
        return 0;
    // vsnprintf returns the length the whole text needs, not what it stored. A text of 300
    // characters leaves 255 in scratch_, so the count is clamped before the copy.
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), kScratchSize - 1);
    std::size_t before = length_;
    append(reinterpret_cast<const std::uint8_t*>(scratch_), count);
    return static_cast<int>(length_ - before);
}

std::span<const std::uint8_t> FrameBuilder::EndFrame() {
    AddFrameByte(ETX);
    // The sum is taken after the ETX is in and before any digit is appended, because it includes
    // the ETX. A sum of 0x4F goes out as 004F.
    AddFormatted("%04lX", static_cast<unsigned long>(CalculaCRC(buffer_, length_)));
    return bytes();
}

int FrameBuilder::SendStream() {
    int handle = serial_.currentPort();
    if (serial_.checkPort(handle) != 0) {
        log_.logMessage("*Error* SendStream, linea %d, puerto invalido\n", __LINE__);
        return -1;
    }
    if (overflow_) {
        // A cut frame has a wrong checksum or none: it never leaves.
        log_.logMessage("*Error* SendStream, linea %d, trama de mas de %d bytes\n", __LINE__,
                        static_cast<int>(kFrameSize));
        return -1;
    }
    if (length_ == 0)
        return 0;
    for (std::size_t i = 0; i < length_; ++i) {
        // The first failed write ends the loop, so the port may already have taken the start of
        // the frame.
        if (serial_.serialWrite(handle, buffer_[i]) != 0) {
            log_.logMessage("*Error* SendStream, linea %d, Error de escritura\n", __LINE__);
            return -1;
        }
    }
    return 0;
}

int FrameBuilder::field(const char* text, std::size_t count) {
    bool ok = append(&FS, 1);
    // append stands left of the && so that it runs even when the FS did not fit; either failure
    // gives -1.
    ok = append(reinterpret_cast<const std::uint8_t*>(text), count) && ok;
    return ok ? 0 : -1;
}

int FrameBuilder::fieldFormatted(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(scratch_, sizeof scratch_, format, ap);
    va_end(ap);
    // A formatting failure becomes an empty field: the FS still goes in and later fields keep
    // their positions.
    std::size_t count = n < 0 ? 0 : std::min<std::size_t>(n, kScratchSize - 1);
    return field(scratch_, count);
}

int FrameBuilder::CampoRawByte(std::uint8_t byte) {
    return field(reinterpret_cast<const char*>(&byte), 1);
}

int FrameBuilder::CampoRawText(const char* text) {
    // The bytes exactly: never through a format.
    return field(text ? text : "", text ? std::strlen(text) : 0);
}

int FrameBuilder::CampoByte(std::uint8_t byte, const char* validSet) {
    // A byte outside the set is logged yet still sent. Zero needs its own test because strchr
    // would match it with the set's terminating NUL.
    if (!validSet || byte == 0 || !std::strchr(validSet, byte))
        log_.logMessage("*Error* CampoByte, linea:%d, param: %c, valido es: %s\n", __LINE__, byte,
                        validSet ? validSet : "");
    return field(reinterpret_cast<const char*>(&byte), 1);
}

int FrameBuilder::CampoInt(int value, int width) {
    // The width is the least number of digits, so 7 with width 3 gives 007. The value passes
    // through 16 unsigned bits: 70000 becomes 4464.
    return fieldFormatted("%.*i", static_cast<int>(static_cast<std::uint16_t>(width)),
                          static_cast<int>(static_cast<std::uint16_t>(value)));
}

int FrameBuilder::CampoLong(long value) {
    return fieldFormatted("%li", value);
}

int FrameBuilder::CampoString(const char* text, int maxLength) {
    if (!text) {
        log_.logMessage("*Error* String, linea:%d, string es NULL\n", __LINE__);
        return -1;
    }
    if (std::strlen(text) > static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength))
        log_.logMessage("*Warning* -> CampoString: linea:%d, param: %s,\t   maxlen es: %d\n",
                        __LINE__, text, maxLength);
    // The precision keeps the first maxLength characters: ABCDEF with 4 gives ABCD. Without
    // cutStrings the text goes on up to the 255 characters scratch_ holds.
    if (traits_.cutStrings)
        return fieldFormatted("%-.*s", maxLength < 0 ? 0 : maxLength, text);
    return fieldFormatted("%s", text);
}

int FrameBuilder::CampoDouble(double value, int width, int decimals) {
    unsigned w = static_cast<std::uint16_t>(width);
    // A negative count wraps, -1 to 65535, and so meets the refusal of more than 18 decimals
    // below. Up to 18, unit fits in 64 bits.
    unsigned d = static_cast<std::uint16_t>(decimals);

    double whole = 0.0;
    double fraction = std::modf(value, &whole);
    // Values no field can carry are refused (the frame still goes out, with
    // an empty field, and the command fails): a cast of them would be undefined.
    if (!std::isfinite(value) || std::fabs(whole) >= 1e18 || d > 18) {
        log_.logMessage("*Error* -> CampoDouble: linea:%d,maxlen es: %d\n", __LINE__,
                        static_cast<int>(w));
        field("", 0);
        return -1;
    }
    double scaled = std::fabs(fraction);
    unsigned long long unit = 1;
    for (unsigned i = 0; i < d; ++i) {
        scaled *= 10.0;
        unit *= 10;
    }
    // The cast truncates, and the added tenth lifts products that fall just short. 3.05 is stored
    // slightly low, so two decimals scale to 4.99..., which would give 04 instead of 05.
    unsigned long long F = static_cast<unsigned long long>(scaled + 0.1);
    unsigned long long I = static_cast<unsigned long long>(std::fabs(whole));
    // A fraction that reaches a whole unit carries into the integer part:
    // 12.9995 with two decimals is 13.00.
    if (F >= unit) {
        F -= unit;
        I += 1;
    }
    // Tested on the final digits, so -0.001 with two decimals has become zero and carries no sign.
    bool negative = value < 0 && (I != 0 || F != 0);

    int result = 0;
    int written;
    if (traits_.pointInDouble) {
        // A value between -1 and 0 keeps its sign although its integer part is 0.
        written = std::snprintf(scratch_, sizeof scratch_, "%s%llu.%0*llu", negative ? "-" : "", I,
                                static_cast<int>(d), F);
        // One character above the width is allowed for the point: width 5 takes 123.45. A longer
        // text is logged but still sent.
        if (written > static_cast<int>(w) + 1)
            log_.logMessage("*Error* -> CampoDouble: linea:%d,maxlen es: %d\n", __LINE__,
                            static_cast<int>(w));
    } else {
        if (negative) {
            // The field has no sign position: sending the magnitude would
            // print another amount, so the command fails.
            log_.logMessage("*Error* -> CampoDouble: linea:%d, valor negativo, maxlen es: %d\n",
                            __LINE__, static_cast<int>(w));
            result = -1;
        }
        // Both parts are zero-padded and joined without a point: 12.5 with width 8 and two
        // decimals gives 00001250.
        if (w > d)
            written = std::snprintf(scratch_, sizeof scratch_, "%0*llu%0*llu",
                                    static_cast<int>(w - d), I, static_cast<int>(d), F);
        else
            written = std::snprintf(scratch_, sizeof scratch_, "%0*llu", static_cast<int>(d), F);
        if (written > static_cast<int>(w))
            log_.logMessage("*Error* -> CampoDouble: linea:%d,maxlen es: %d\n", __LINE__,
                            static_cast<int>(w));
    }
    std::size_t count = written < 0 ? 0 : std::min<std::size_t>(written, kScratchSize - 1);
    // Both values are 0 or -1, so the OR is -1 when either failed.
    return field(scratch_, count) | result;
}

std::uint8_t FrameBuilder::LoadLastSeq(const char* path) {
    std::uint8_t b = 0x20;
    if (path) {
        try {
            // localPath runs before fopen, so an exception from it leaves no file open and the
            // default byte stands.
            if (std::FILE* f = std::fopen(TraceLog::localPath(path).c_str(), "rb")) {
                int c = std::fgetc(f);
                if (c != EOF)
                    b = static_cast<std::uint8_t>(c);
                std::fclose(f);
            }
        } catch (const std::exception&) {
        }
    }
    lastSequence_ = b;
    return b;
}

std::uint8_t FrameBuilder::SaveLastSeq(const char* path) {
    if (path) {
        try {
            // Opening for writing empties the old file. The return value is the byte in memory,
            // whether or not it was written.
            if (std::FILE* f = std::fopen(TraceLog::localPath(path).c_str(), "wb")) {
                std::fputc(lastSequence_, f);
                std::fclose(f);
            }
        } catch (const std::exception&) {
        }
    }
    return lastSequence_;
}

}  // namespace korvex::driver
