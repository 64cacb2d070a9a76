#include "shell/core/secret.h"

#include <cstddef>

namespace korvex::shell {

void wipe(std::string& s) noexcept {
    // Through a volatile pointer, so that the stores are not dropped as dead
    // writes to memory about to be released.
    volatile char* p = s.data();
    for (std::size_t i = 0, n = s.capacity(); i < n; ++i)
        p[i] = '\0';
    s.clear();
}

Secret::Secret(Secret&& other) noexcept {
    // A move of a short string copies its bytes: the source is wiped here
    // rather than left with a copy in its inline buffer.
    bytes_.swap(other.bytes_);
    other.clear();
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_.swap(other.bytes_);
        other.clear();
    }
    return *this;
}

bool constantTimeEquals(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

}  // namespace korvex::shell
