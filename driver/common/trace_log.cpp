#include "driver/common/trace_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace korvex::driver {

namespace {

// The C library's ctime form: "Wed Jun 30 21:49:08 1993\n".
std::string ctimeLine(const os::DateTime& t) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    using namespace std::chrono;
    unsigned wd = 0;
    year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                       day{static_cast<unsigned>(t.day)}};
    if (ymd.ok())
        wd = weekday{sys_days{ymd}}.c_encoding();
    int m = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d\n", days[wd], months[m], t.day,
                  t.hour, t.minute, t.second, t.year);
    return buf;
}

// Text mode of the original file: every line feed is stored as CR LF.
void writeText(std::FILE* f, const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            out += '\r';
        out += *c;
    }
    std::fwrite(out.data(), 1, out.size(), f);
}

}  // namespace

TraceLog::TraceLog(const Traits& traits) : traits_(traits) {}

bool TraceLog::setLogFile(const char* path) {
    if (!path)
        return true;
    if (std::strlen(path) > kMaxPath)
        return false;
    path_ = path;
    return true;
}

int TraceLog::trace(int flag) {
    int previous = flag_;
    flag_ = static_cast<std::uint16_t>(flag);
    return previous;
}

bool TraceLog::tracing() const {
    return traits_.traceOnAnyFlag ? flag_ != 0 : flag_ == 1;
}

void TraceLog::logMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line_, sizeof line_, format, ap);
    va_end(ap);
    append(line_);
}

void TraceLog::logText(const char* text) {
    std::snprintf(line_, sizeof line_, "%s", text ? text : "");
    append(line_);
}

std::string TraceLog::localPath(const std::string& path) {
    bool windows = path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
    if (!windows)
        return path;
    return os::paths().map(path).string();
}

void TraceLog::append(const char* message) {
    // The time is taken before the test, like the original, so that a clock
    // installed by a test sees the same calls traced or not.
    std::string stamp;
    if (traits_.timeLine)
        stamp = ctimeLine(os::clock().now());
    if (!tracing())
        return;
    std::string file;
    try {
        file = localPath(path_);
    } catch (const std::exception&) {
        return;  // a path that does not map loses the message, like a missing folder
    }
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f)
        return;
    if (traits_.timeLine)
        writeText(f, stamp.c_str());
    writeText(f, message);
    std::fclose(f);
}

}  // namespace korvex::driver
