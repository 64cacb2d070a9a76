#pragma once
// A thread of its own for calls that may wait for seconds (a silent printer):
// run() hands a call to it and turns the caller's event loop until the call
// returns, so that the window goes on painting and its timers fire. What the
// call shows must not be shown from it: it runs on the worker; only its
// result comes back. The caller keeps anything else from starting meanwhile
// (its buttons off), since the window's events are served during the wait.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace korvex::forms {

class OffEventLoop {
  public:
    OffEventLoop();
    ~OffEventLoop();  // waits for the call under way, then ends the thread
    OffEventLoop(const OffEventLoop&) = delete;
    OffEventLoop& operator=(const OffEventLoop&) = delete;

    // Runs `call` on the worker and returns its result; what it throws is
    // thrown here. Off the event-loop thread, or without an application,
    // `call` runs at once on the caller's thread.
    template <class Call>
    std::invoke_result_t<Call&> run(Call call) {
        using Result = std::invoke_result_t<Call&>;
        std::exception_ptr error;
        if constexpr (std::is_void_v<Result>) {
            runTask([&] {
                try {
                    call();
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<Result> result;
            runTask([&] {
                try {
                    result.emplace(call());
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
            return std::move(*result);
        }
    }

  private:
    void runTask(const std::function<void()>& task);
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace korvex::forms
