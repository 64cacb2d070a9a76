#include "engine/core/trigger.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/os/files.h"

namespace korvex::engine {

namespace {

constexpr std::size_t kFirstLineMax = 254;

}  // namespace

std::optional<std::int64_t> parseTriggerNumber(std::string_view content) {
    std::string_view line = content.substr(0, content.find_first_of("\r\n"));
    if (line.size() > kFirstLineMax)
        line = line.substr(0, kFirstLineMax);
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    std::int64_t n = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        n = n * 10 + (line[i] - '0');
        if (n > kMaxVoucherNumber)
            return std::nullopt;
    }
    return n;
}

TriggerRead readTrigger(const std::filesystem::path& file) {
    TriggerRead r;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (ec) {
            r.kind = TriggerRead::Kind::Unreadable;
            r.error = ec.message();
        }
        return r;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        r.kind = TriggerRead::Kind::Unreadable;
        r.error = std::strerror(errno);
        return r;
    }
    // The first line is all that counts; read a little more than it can hold.
    std::string content(kFirstLineMax + 2, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) {
        r.kind = TriggerRead::Kind::Unreadable;
        r.error = "read error";
        return r;
    }
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.empty()) {
        r.kind = TriggerRead::Kind::BeingWritten;
        return r;
    }
    r.kind = TriggerRead::Kind::Named;
    r.number = parseTriggerNumber(content);
    return r;
}

EraseOutcome eraseTriggerIfNames(const std::filesystem::path& file,
                                 std::optional<std::int64_t> number, std::string* error) {
    TriggerRead now = readTrigger(file);
    switch (now.kind) {
        case TriggerRead::Kind::Absent:
            return EraseOutcome::Gone;
        case TriggerRead::Kind::BeingWritten:
            return EraseOutcome::Replaced;
        case TriggerRead::Kind::Unreadable:
            if (error)
                *error = now.error;
            return EraseOutcome::Failed;
        case TriggerRead::Kind::Named:
            break;
    }
    if (now.number != number)
        return EraseOutcome::Replaced;
    std::string why;
    if (!os::removeFile(file, &why)) {
        if (error)
            *error = why;
        return EraseOutcome::Failed;
    }
    return EraseOutcome::Erased;
}

}  // namespace korvex::engine
