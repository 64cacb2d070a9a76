#include "tools/fiscalsim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace korvex::fiscalsim {

using Clock = std::chrono::steady_clock;

namespace {

void appendLine(const std::string& path, const std::string& line) {
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line << '\n';
}

}  // namespace

Simulator::Simulator(Family family, Options options) : family_(family), opt_(std::move(options)) {
    CoreOptions co;
    co.lineMs = opt_.lineMs;
    co.printer.clock = opt_.clock;
    co.printer.statePath = opt_.statePath;
    co.printer.journal = [this](const std::string& line) {
        journal_.push_back(line);  // mu_ is held: the core only runs under it
        appendLine(opt_.journalPath, line);
    };
    co.byteLog = [this](std::string_view dir, std::string_view bytes) { logBytes(dir, bytes); };
    co.beforeFrame = [this] { readControlFile(); };
    core_ = std::make_unique<Core>(family, std::move(co));
}

Simulator::~Simulator() {
    stop();
}

void Simulator::logBytes(std::string_view dir, std::string_view bytes) {
    if (opt_.byteLogPath.empty())
        return;
    appendLine(opt_.byteLogPath, std::string(dir) + " " + hexDump(bytes));
}

std::string Simulator::start() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error(std::string("fiscalsim: no pseudo-terminal: ") +
                                 std::strerror(errno));
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("fiscalsim: no pseudo-terminal name");
    path_ = name;
    // Holding the far side open ourselves keeps the line from hanging up while
    // no host has it open, so hosts can come and go.
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        throw std::runtime_error("fiscalsim: cannot open " + path_);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (pipe(wake_) != 0)
        throw std::runtime_error("fiscalsim: no pipe");
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return path_;
}

void Simulator::stop() {
    if (!thread_.joinable())
        return;
    stopping_ = true;
    {
        std::lock_guard<std::mutex> lk(sleepMu_);
        sleepCv_.notify_all();
    }
    char b = 0;
    (void)!write(wake_[1], &b, 1);
    thread_.join();
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::string Simulator::control(std::string_view lines) {
    std::lock_guard<std::mutex> lk(mu_);
    std::string first;
    std::size_t pos = 0;
    while (pos <= lines.size()) {
        std::size_t nl = lines.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = lines.size();
        std::string err = core_->control(lines.substr(pos, nl - pos));
        if (first.empty())
            first = err;
        pos = nl + 1;
    }
    return first;
}

std::vector<std::string> Simulator::journal() const {
    std::lock_guard<std::mutex> lk(mu_);
    return journal_;
}

long Simulator::lastNumber(const std::string& counter) const {
    std::lock_guard<std::mutex> lk(mu_);
    return core_->printer().lastNumber(counter);
}

// Called with mu_ held, before each frame: the new complete lines of the file.
void Simulator::readControlFile() {
    if (opt_.controlPath.empty())
        return;
    std::ifstream in(opt_.controlPath, std::ios::binary);
    if (!in)
        return;
    in.seekg(0, std::ios::end);
    long size = static_cast<long>(in.tellg());
    if (size < controlOffset_) {  // the file was started over
        controlOffset_ = 0;
        controlPartial_.clear();
    }
    in.seekg(controlOffset_);
    std::string fresh(static_cast<std::size_t>(size - controlOffset_), '\0');
    in.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
    controlOffset_ = size;
    controlPartial_ += fresh;
    std::size_t nl;
    while ((nl = controlPartial_.find('\n')) != std::string::npos) {
        std::string line = controlPartial_.substr(0, nl);
        controlPartial_.erase(0, nl + 1);
        std::string err = core_->control(line);
        if (!err.empty())
            std::fprintf(stderr, "fiscalsim: control: %s\n", err.c_str());
    }
}

bool Simulator::sleepUntil(Clock::time_point t) {
    std::unique_lock<std::mutex> lk(sleepMu_);
    return !sleepCv_.wait_until(lk, t, [this] { return stopping_.load(); });
}

bool Simulator::writePaced(const std::string& bytes) {
    auto byteTime = std::chrono::microseconds(opt_.baud > 0 ? 10000000 / opt_.baud : 0);
    auto start = Clock::now();
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (stopping_)
            return false;
        std::size_t chunk = bytes.size() - done;
        if (opt_.baud > 0) {
            // One byte at a time, each when the line would have carried it.
            if (!sleepUntil(start + byteTime * static_cast<long>(done + 1)))
                return false;
            chunk = 1;
        }
        ssize_t n = write(master_, bytes.data() + done, chunk);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

void Simulator::perform(const std::vector<Emission>& es) {
    // The printer cannot answer before the frame has finished arriving at line speed.
    auto at = std::max(Clock::now(), inboundFree_);
    for (const Emission& e : es) {
        at += std::chrono::milliseconds(e.delayMs);
        if (!sleepUntil(at))
            return;
        if (!writePaced(e.bytes))
            return;
        at = Clock::now();
    }
}

void Simulator::run() {
    char buf[4096];
    auto byteTime = std::chrono::microseconds(opt_.baud > 0 ? 10000000 / opt_.baud : 0);
    while (!stopping_) {
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = poll(p, 2, 100);
        if (r <= 0 || !(p[0].revents & POLLIN))
            continue;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            continue;
        // A host that takes the line for its own alone would keep every later
        // host out once it closed it, for the lock outlives its holder on a
        // pseudo-terminal. Dropping it while the host waits for our answer
        // leaves the line free to open when that host is gone.
        ioctl(slave_, TIOCNXCL);
        auto now = Clock::now();
        inboundFree_ = std::max(inboundFree_, now) + byteTime * n;
        std::vector<Emission> es;
        {
            std::lock_guard<std::mutex> lk(mu_);
            es = core_->receive(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        perform(es);
    }
}

}  // namespace korvex::fiscalsim
