#include "platform/forms/off_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace korvex::forms {

OffEventLoop::OffEventLoop() : thread_([this] { serve(); }) {}

OffEventLoop::~OffEventLoop() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void OffEventLoop::serve() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void OffEventLoop::runTask(const std::function<void()>& task) {
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!app || QThread::currentThread() != app->thread() || !dispatcher) {
        task();
        return;
    }
    std::atomic<bool> done{false};
    {
        std::lock_guard lock(mutex_);
        // `done` and `task` are not touched after the store: the caller may
        // return at once; the dispatcher lives as long as its thread.
        jobs_.push_back([&task, &done, dispatcher] {
            task();
            done.store(true);
            dispatcher->wakeUp();
        });
    }
    wake_.notify_one();
    // Not a nested exec(): a quit asked for meanwhile ends the program's own
    // loop after this call has its answer, instead of leaving it half done.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace korvex::forms
