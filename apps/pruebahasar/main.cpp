// pruebahasar: the Hasar printer test menu on the text terminal. Started by
// hand; no table, no configuration (the port is COM1, mapped as every
// program maps it: KORVEX_COM1, KORVEX_ROOT for the library's drive).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <exception>

#include "apps/pruebahasar/hasar_menu.h"

namespace {

using korvex::pruebahasar::Key;

// Raw keys on a terminal (no echo, no line editing), restored at the end;
// from a pipe the bytes are taken as they come.
class ConsoleTerminal : public korvex::pruebahasar::Terminal {
  public:
    ConsoleTerminal() {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
    }
    ~ConsoleTerminal() override {
        if (raw_)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    ConsoleTerminal(const ConsoleTerminal&) = delete;
    ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

    void write(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    std::optional<Key> key() override {
        std::optional<int> c = byte(-1);
        if (!c)
            return std::nullopt;
        if (*c == '\r' || *c == '\n')
            return Key::Enter;
        if (*c != 0x1B)
            return Key::Other;
        // An arrow is ESC [ A or ESC O A, its bytes together; an ESC alone
        // is the Esc key.
        std::optional<int> next = byte(100);
        if (!next)
            return Key::Escape;
        if (*next != '[' && *next != 'O') {
            pending_.push_front(*next);
            return Key::Escape;
        }
        std::optional<int> last = byte(100);
        if (last && *last == 'A')
            return Key::Up;
        if (last && *last == 'B')
            return Key::Down;
        return Key::Other;
    }

  private:
    // The next byte, waiting at most `ms` (-1: as long as it takes);
    // nullopt at the end of the input or when none came in time.
    std::optional<int> byte(int ms) {
        if (!pending_.empty()) {
            int c = pending_.front();
            pending_.pop_front();
            return c;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return std::nullopt;
        unsigned char c;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            return std::nullopt;
        return c;
    }

    termios saved_{};
    bool raw_ = false;
    std::deque<int> pending_;
};

}  // namespace

int main() {
    ConsoleTerminal terminal;
    try {
        return korvex::pruebahasar::runMenu(terminal, korvex::extlib::libraryLoader());
    } catch (const std::exception& e) {
        terminal.write(std::string("NO SE PUDO CARGAR LA LIBRERIA ") +
                       korvex::pruebahasar::kLibrary + "\r\n");
        std::fprintf(stderr, "pruebahasar: %s\n", e.what());
        return 2;
    }
}
