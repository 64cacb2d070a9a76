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
    // The fields end at the ETX: what follows it is the checksum, which the
    // reply text keeps for the trace log but which is never a field: read as
    // "field 3" of an answer without data it would re-key a pre-sale to a
    // number no document has. A failure text has no ETX and is all fields.
    if (std::size_t etx = t.find(static_cast<char>(ETX)); etx != std::string_view::npos)
        t = t.substr(0, etx);
    std::size_t i = 0;
    unsigned index = 0;
    while (i < t.size()) {
        while (i < t.size() && t[i] == static_cast<char>(FS))
            ++i;
        if (i == t.size())
            break;
        std::size_t end = i;
        while (end < t.size() && t[end] != static_cast<char>(FS))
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
