// The real pruebahasar program on a pseudo-terminal, with the installed
// hasarlink7 and the simulated Hasar printer behind COM1: the keys an
// operator presses, and what the printer printed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace {

namespace sim = korvex::fiscalsim;

// The program with its terminal on a pseudo-terminal of ours.
class OnTerminal {
  public:
    OnTerminal(const std::string& root, const std::string& com1) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::setenv("KORVEX_ROOT", root.c_str(), 1);
            ::setenv("KORVEX_COM1", com1.c_str(), 1);
            ::execl(PRUEBAHASAR_BINARY, PRUEBAHASAR_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~OnTerminal() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }
    bool started() const { return pid_ > 0; }
    void press(const std::string& keys) {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        // Apart from the next key: a lone Esc is told from an arrow by time.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Reads until `text` has come since the last wait (or 20 s went by).
    bool waitFor(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[4096];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return false;
            screen_.append(buf, static_cast<std::size_t>(n));
        }
        seen_ = screen_.find(text, seen_) + text.size();
        return true;
    }
    // The exit status, waiting up to 20 s; -1 when it did not end.
    int exitCode() {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Keep the terminal drained so the program never blocks writing.
            char buf[4096];
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::read(master_, buf, sizeof buf) > 0)
                continue;
        }
        return -1;
    }
    const std::string& screen() const { return screen_; }

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string screen_;
    std::size_t seen_ = 0;
};

std::vector<std::string> documents(const sim::Simulator& printer) {
    std::vector<std::string> v;
    for (const std::string& l : printer.journal())
        if (l.find("\"type\":\"document\"") != std::string::npos ||
            l.find("\"type\":\"closing\"") != std::string::npos)
            v.push_back(l);
    return v;
}

bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

const std::string kDown = "\x1b[B";
const std::string kUp = "\x1b[A";
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

TEST(PruebahasarLive, InvoiceACreditNoteBNonFiscalZAndARefusedOpening) {
    korvex::testing::TempDir root;
    std::string install =
        "'" INSTALL_DRIVERS "' '" + root.path().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    sim::Simulator printer(sim::Family::Hasar);
    const std::string device = printer.start();

    OnTerminal t(root.path().string(), device);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("ESC = Salir")) << t.screen();

    t.press(kDown);  // 2. Imprimir Factura A
    t.press(kEnter);
    ASSERT_TRUE(t.waitFor("\x1b[7m2. Imprimir Factura A")) << t.screen();
    for (int i = 0; i < 4; ++i)
        t.press(kDown);  // 6. Imprimir Nota de credito B
    t.press(kEnter);
    ASSERT_TRUE(t.waitFor("\x1b[7m6. Imprimir Nota de credito B")) << t.screen();
    t.press(kDown + kDown);  // 8. Imprimir Documento No Fiscal
    t.press(kEnter);
    ASSERT_TRUE(t.waitFor("\x1b[7m8. Imprimir Documento No Fiscal")) << t.screen();
    for (int i = 0; i < 7; ++i)
        t.press(kUp);  // 1. Imprimir CierreZ
    t.press(kEnter);
    ASSERT_TRUE(t.waitFor("\x1b[7m1. Imprimir CierreZ")) << t.screen();

    // 3. Imprimir Factura B, refused at its opening.
    ASSERT_EQ(printer.control("on 40 refuse"), "");
    t.press(kDown + kDown);
    t.press(kEnter);
    ASSERT_TRUE(t.waitFor("Estado de la impresora:")) << t.screen();
    ASSERT_TRUE(t.waitFor("DOCUMENTO NO IMPRESO")) << t.screen();
    ASSERT_TRUE(t.waitFor("Presione una tecla para continuar")) << t.screen();
    t.press(" ");
    ASSERT_TRUE(t.waitFor("\x1b[7m3. Imprimir Factura B")) << t.screen();
    t.press(kEsc);
    EXPECT_EQ(t.exitCode(), 0);

    const std::vector<std::string> docs = documents(printer);
    ASSERT_EQ(docs.size(), 4u) << docs.size();
    EXPECT_TRUE(has(docs[0], "\"kind\":\"invoice\",\"letter\":\"A\"")) << docs[0];
    EXPECT_TRUE(has(docs[0], "\"status\":\"closed\"")) << docs[0];
    EXPECT_TRUE(has(docs[0], "EMPRESA DE PRUEBA SA")) << docs[0];
    EXPECT_TRUE(has(docs[1], "\"kind\":\"credit_note\",\"letter\":\"B\"")) << docs[1];
    EXPECT_TRUE(has(docs[1], "\"status\":\"closed\"")) << docs[1];
    EXPECT_TRUE(has(docs[2], "\"kind\":\"non_fiscal\"")) << docs[2];
    EXPECT_TRUE(has(docs[2], "Linea de texto no fiscal 3")) << docs[2];
    EXPECT_TRUE(has(docs[3], "\"type\":\"closing\",\"kind\":\"Z\"")) << docs[3];
    printer.stop();
}

}  // namespace
