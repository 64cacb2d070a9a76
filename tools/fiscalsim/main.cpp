// fiscalsim: a fiscal printer on a pseudo-terminal, for tests and the demo.
// Prints the device path on its first line, then answers until it is killed
// or its standard input ends.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "tools/fiscalsim/simulator.h"

using korvex::fiscalsim::Family;
using korvex::fiscalsim::Options;
using korvex::fiscalsim::Simulator;

namespace {

// Returns 2, which main() passes on as the exit status; a failed start gives 1.
int usage() {
    std::fprintf(stderr,
                 "usage: fiscalsim --family epson|hasar [--journal FILE] [--bytelog FILE]\n"
                 "                 [--control FILE] [--state FILE] [--baud N] [--line-ms N]\n");
    return 2;
}

bool toInt(const char* s, int& out) {
    char* end = nullptr;
    // An overflowing number is clamped to LONG_MAX, which the upper bound rejects. The other tests
    // catch an empty text and trailing letters, as in "96x".
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 10000000)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string family;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so a last argument without one is an error.
        if (i + 1 >= argc)
            return usage();
        const char* v = argv[++i];
        if (a == "--family") {
            family = v;
        } else if (a == "--journal") {
            opt.journalPath = v;
        } else if (a == "--bytelog") {
            opt.byteLogPath = v;
        } else if (a == "--control") {
            opt.controlPath = v;
        } else if (a == "--state") {
            opt.statePath = v;
        } else if (a == "--baud") {
            if (!toInt(v, opt.baud))
                return usage();
        } else if (a == "--line-ms") {
            if (!toInt(v, opt.lineMs))
                return usage();
        } else {
            return usage();
        }
    }
    // There is no default family: left out, it is empty and refused here.
    if (family != "epson" && family != "hasar")
        return usage();

    // Signals are taken by sigwait below, not by whichever thread they hit.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // New threads inherit this mask, so it has to be set before any is started.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    Simulator sim(family == "epson" ? Family::Epson : Family::Hasar, opt);
    try {
        std::printf("%s\n", sim.start().c_str());
        // On a pipe stdout is block-buffered; without the flush a waiting parent would not see the
        // path.
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::thread([] {
        char b[256];
        // Input is thrown away; its end is what counts. With /dev/null as input the program stops
        // at once.
        while (read(STDIN_FILENO, b, sizeof b) > 0) {
        }
        // SIGTERM is blocked, so it stays pending until sigwait() takes it, just like a signal
        // from outside.
        kill(getpid(), SIGTERM);
    }).detach();
    int sig = 0;
    sigwait(&set, &sig);
    sim.stop();
    return 0;
}
