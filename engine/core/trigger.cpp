/*
 * Reads a pre-sale number from a small file that another program drops, and removes that file only
 * after a second look. readTrigger sorts out what is at the path and passes the content to
 * parseTriggerNumber; both erasers go through eraseIfStill, which reads again and compares with
 * what the caller saw. A caller therefore keeps the result of its first read and hands the number
 * back when erasing. Nothing is remembered between calls.
 */
#include "engine/core/trigger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files.h"

namespace korvex::engine {

namespace {

// Also sizes the buffer in readTrigger, so the two limits move together.
constexpr std::size_t kFirstLineMax = 254;

}  // namespace

std::optional<std::int64_t> parseTriggerNumber(std::string_view content) {
    // Without a line end the position is npos, and substr then takes the whole content.
    std::string_view line = content.substr(0, content.find_first_of("\r\n"));
    if (line.size() > kFirstLineMax)
        line = line.substr(0, kFirstLineMax);
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    std::int64_t n = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        n = n * 10 + (line[i] - '0');
        // Tested after each digit, so n cannot overflow: 300 nines return at the first digit past
        // the limit.
        if (n > kMaxVoucherNumber)
            return std::nullopt;
    }
    return n;
}

TriggerRead readTrigger(const std::filesystem::path& file) {
    TriggerRead r;
    // O_NONBLOCK makes opening a pipe that has no writer return at once instead of waiting.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file or folder leaves r as constructed, without an error text; the other
        // failures are reported.
        if (errno != ENOENT && errno != ENOTDIR) {
            r.kind = errno == ENXIO ? TriggerRead::Kind::NotRegular : TriggerRead::Kind::Unreadable;
            r.error = std::strerror(errno);
        }
        return r;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that is read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.kind = TriggerRead::Kind::NotRegular;
        r.error = "no es un archivo comun";
        return r;
    }
    // The first line is all that counts; read a little more than it can hold.
    std::string content(kFirstLineMax + 2, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        // read() may deliver less than asked for, so the loop goes on until the buffer is full or
        // the file ends.
        ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.kind = TriggerRead::Kind::Unreadable;
            // Taken before close(), which may change errno.
            r.error = std::strerror(errno);
            ::close(fd);
            return r;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(got);
    if (content.empty()) {
        r.kind = TriggerRead::Kind::BeingWritten;
        return r;
    }
    r.kind = TriggerRead::Kind::Named;
    // May be nullopt although the kind is Named, when the number is too large.
    r.number = parseTriggerNumber(content);
    return r;
}

namespace {

// Reads the trigger again and removes it only while it is still what the
// caller saw: of `kind`, and for a named one naming `number`. Both erasers
// keep this one order, so that a trigger the counter program rewrote in
// between is never removed.
EraseOutcome eraseIfStill(const std::filesystem::path& file, TriggerRead::Kind kind,
                          std::optional<std::int64_t> number, std::string* error) {
    TriggerRead now = readTrigger(file);
    switch (now.kind) {
        case TriggerRead::Kind::Absent:
            return EraseOutcome::Gone;
        case TriggerRead::Kind::Unreadable:
        case TriggerRead::Kind::NotRegular:
            if (error)
                *error = now.error;
            return EraseOutcome::Failed;
        case TriggerRead::Kind::BeingWritten:
        case TriggerRead::Kind::Named:
            break;
    }
    // Naming 816 when 815 was read, or being empty when it was named, counts as replaced. Two
    // nullopt numbers compare equal, so a trigger with an oversized number can still be erased by
    // a caller that passes nullopt.
    if (now.kind != kind || (kind == TriggerRead::Kind::Named && now.number != number))
        return EraseOutcome::Replaced;
    std::string why;
    if (!os::removeFile(file, &why)) {
        if (error)
            *error = why;
        return EraseOutcome::Failed;
    }
    return EraseOutcome::Erased;
}

}  // namespace

EraseOutcome eraseTriggerIfNames(const std::filesystem::path& file,
                                 std::optional<std::int64_t> number, std::string* error) {
    return eraseIfStill(file, TriggerRead::Kind::Named, number, error);
}

EraseOutcome eraseTriggerIfEmpty(const std::filesystem::path& file, std::string* error) {
    // The number is ignored for this kind, so nullopt only fills the place.
    return eraseIfStill(file, TriggerRead::Kind::BeingWritten, std::nullopt, error);
}

}  // namespace korvex::engine
