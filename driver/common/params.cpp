/*
 * Cuts a command text at each "|" and reads one field as text, byte, integer or double. The typed
 * readers go through field, which splits the whole text again and checks the first byte. Results
 * that are pointers last only until the next call, as the buffers are reused.
 */
#include "driver/common/params.h"

#include <locale.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace korvex::driver {

const char* const* Params::SplitParams(const char* text, int* count) {
    starts_.clear();
    if (!text) {
        if (count)
            *count = 0;
        return nullptr;
    }
    copy_.assign(text);
    char* c = copy_.data();
    // Pushed before the scan, so an empty text counts as one empty field.
    starts_.push_back(c);
    std::size_t n = copy_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (c[i] != '|')
            continue;
        c[i] = '\0';
        // A final "|" adds no field; "||" makes an empty one.
        if (i + 1 < n)
            starts_.push_back(c + i + 1);
    }
    if (count)
        *count = static_cast<int>(starts_.size());
    return starts_.data();
}

bool Params::validField(const char* f) {
    if (!f)
        return false;
    // Unsigned, or bytes from 0x80 up could turn negative and fail the tests. An empty field
    // starts with 0 and is refused.
    unsigned char b = static_cast<unsigned char>(f[0]);
    return (b >= 0x20 && b <= 0x7F) || b == 0xA4 || b == 0xA5 || b >= 0xE0;
}

const char* Params::field(const char* text, int n) {
    int count = 0;
    const char* const* starts = SplitParams(text, &count);
    if (n < 0 || n >= count)
        return nullptr;
    const char* f = starts[n];
    return validField(f) ? f : nullptr;
}

const char* Params::ParamString(const char* text, int n) {
    const char* f = field(text, n);
    if (!f) {
        // 0x7F marks a missing or refused field, as in ParamByte.
        fieldText_[0] = static_cast<char>(0x7F);
        fieldText_[1] = '\0';
    } else {
        std::size_t len = std::min(std::strlen(f), kFieldSize - 1);
        std::memcpy(fieldText_, f, len);
        fieldText_[len] = '\0';
    }
    return fieldText_;
}

std::uint8_t Params::ParamByte(const char* text, int n) {
    const char* f = field(text, n);
    return f ? static_cast<std::uint8_t>(f[0]) : 0x7F;
}

int Params::ParamInt(const char* text, int n) {
    const char* f = field(text, n);
    return f ? toInt(f) : 0;
}

double Params::ParamDouble(const char* text, int n) {
    const char* f = field(text, n);
    return f ? toDouble(f) : 0.0;
}

int Params::toInt(const char* s) {
    errno = 0;
    long v = std::strtol(s, nullptr, 10);  // C locale digits only; no decimal point involved
    // Where long is wider than int, 3000000000 would not fit and becomes INT_MAX.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double Params::toDouble(const char* s) {
    // atof as in the "C" locale, whatever locale the host program runs in.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // The fallback follows the host's locale, where a decimal comma would make 1.5 read as 1.
    return cLocale ? ::strtod_l(s, nullptr, cLocale) : std::strtod(s, nullptr);
}

}  // namespace korvex::driver
