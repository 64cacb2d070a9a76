#include "platform/table/notices.h"

#include <mutex>
#include <utility>

namespace korvex::table {

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

NoticeSink& installed() {
    static NoticeSink sink;
    return sink;
}

thread_local bool inSink = false;

}  // namespace

NoticeSink setNoticeSink(NoticeSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    return std::exchange(installed(), std::move(sink));
}

void notify(const TableNotice& notice) noexcept {
    if (inSink)
        return;
    NoticeSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = installed();
    }
    if (!sink)
        return;
    inSink = true;
    try {
        sink(notice);
    } catch (...) {
        // The log failed: the table goes on, as it would have without it.
    }
    inSink = false;
}

}  // namespace korvex::table
