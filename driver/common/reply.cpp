#include "driver/common/reply.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver/common/frame.h"

namespace korvex::driver {

void Reply::setText(std::string_view bytes) {
    // A NUL-terminated text for the callers: it ends at the first NUL.
    std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (bytes.size() > kReplySize - 1)
        bytes = bytes.substr(0, kReplySize - 1);
    text_.assign(bytes);
}

int Reply::RecvAppend(std::uint8_t byte) {
    recv_[recvCount_] = byte;
    if (++recvCount_ >= kRecvSize)
        recvCount_ = 0;
    return 1;
}

int Reply::SetErrorText(int code, const char* format, ...) {
    if (code == 0)
        return code;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(lastError_, sizeof lastError_, format, ap);
    va_end(ap);
    return code;
}

int Reply::GetResultField(std::uint16_t n, char* dest, std::size_t destSize) {
    auto missing = [&] {
        if (dest && destSize)
            std::snprintf(dest, destSize, "%s", traits_.missingFieldText);
        std::snprintf(lastError_, sizeof lastError_, "Campo inexistente");
        return -1;
    };
    if (n == 0)
        return missing();
    std::string_view t(text_);
    std::size_t i = 0;
    unsigned index = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == static_cast<char>(FS) || t[i] == static_cast<char>(ETX)))
            ++i;
        if (i == t.size())
            break;
        std::size_t end = i;
        while (end < t.size() && t[end] != static_cast<char>(FS) &&
               t[end] != static_cast<char>(ETX))
            ++end;
        if (++index == n) {
            std::size_t len = end - i;
            // A field the destination cannot hold whole is not handed out cut:
            // a cut document number would be another number.
            if (!dest || len + 1 > destSize)
                return missing();
            std::memcpy(dest, t.data() + i, len);
            dest[len] = '\0';
            return 0;
        }
        i = end;
    }
    return missing();
}

}  // namespace korvex::driver
