#include "platform/table/index/header_view.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace korvex::table {

namespace {

// File systems whose files live on this machine, where a mapping is the
// cache every reader and writer goes through.
bool onLocalDisk(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x58465342UL:  // xfs
        case 0x9123683EUL:  // btrfs
        case 0x01021994UL:  // tmpfs
        case 0xF2F52010UL:  // f2fs
            return true;
        default:
            return false;
    }
}

std::atomic<bool> enabled{true};

// The jump back out of a guarded copy on this thread; null outside one.
thread_local sigjmp_buf* guardedCopy = nullptr;
struct sigaction before {};
bool guardInstalled = false;

// SA_NODEFER: the jump out restores no signal mask, so SIGBUS must not be
// blocked while this runs, or the next one would end the process.
void onBusError(int sig, siginfo_t* info, void* context) {
    if (sigjmp_buf* jump = guardedCopy) {
        guardedCopy = nullptr;
        siglongjmp(*jump, 1);
    }
    // Not one of our copies: whoever handled it before does, or the default
    // (the fault happens again on return and ends the process as it would have).
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) {
            before.sa_sigaction(sig, info, context);
            return;
        }
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGBUS, &dfl, nullptr);
}

bool installGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        guardInstalled = ::sigaction(SIGBUS, &sa, &before) == 0;
    });
    return guardInstalled;
}

// Out of line and with nothing after the jump point but the return: the jump
// back leaves no half-changed local behind.
[[gnu::noinline]] bool guardedMemcpy(std::uint8_t* to, const void* from, std::size_t n) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0)
        return false;
    guardedCopy = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guardedCopy = nullptr;
    return true;
}

}  // namespace

HeaderView HeaderView::of(int fd, std::size_t bytes) {
    HeaderView v;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (!enabled.load(std::memory_order_relaxed) || page <= 0 ||
        bytes > static_cast<std::size_t>(page) || !onLocalDisk(fd) || !installGuard())
        return v;
    void* m = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED)
        return v;
    v.map_ = m;
    v.bytes_ = bytes;
    return v;
}

HeaderView::~HeaderView() {
    if (map_)
        ::munmap(map_, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
}

HeaderView::HeaderView(HeaderView&& o) noexcept
    : map_(std::exchange(o.map_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}

HeaderView& HeaderView::operator=(HeaderView&& o) noexcept {
    if (this != &o) {
        if (map_)
            ::munmap(map_, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
        map_ = std::exchange(o.map_, nullptr);
        bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
}

bool HeaderView::copy(std::uint8_t* to) const {
    return map_ && guardedMemcpy(to, map_, bytes_);
}

void HeaderView::setEnabledForTests(bool on) {
    enabled.store(on, std::memory_order_relaxed);
}

}  // namespace korvex::table
