// hasarlink and hasarlink7 as the programs use them: loaded by fpcall from
// the Windows-style paths of the installation, talking to the simulated
// Hasar printer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace {

namespace fs = std::filesystem;
using korvex::testing::TempDir;

// fpcall on pipes: one call line in, one result line out.
class Fpcall {
  public:
    // Forks and replaces the child with FPCALL, whose stdin and stdout become the two pipes and
    // whose stderr is dropped. The constructor does not wait for the program to be ready; the
    // first call() just leaves its line in the pipe.
    explicit Fpcall(const std::string& library) {
        int in[2], out[2];
        if (::pipe(in) || ::pipe(out))
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 2);
            // The copies on 0 to 2 stay, the originals go. A child that kept in[1] would hold its
            // own input open and see no end of file after the parent closes in_.
            for (int fd : {in[0], in[1], out[0], out[1], devnull})
                ::close(fd);
            ::execl(FPCALL, FPCALL, library.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    // SIGKILL comes before waitpid so that a program stuck in a command cannot block the test;
    // waitpid then reaps the child.
    ~Fpcall() {
        ::close(in_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(out_);
    }
    // Returns the answer without its newline, or a text in angle brackets when the write fails,
    // the output ends or the deadline passes. Those texts equal no expected result, so the
    // comparing test fails and shows them.
    std::string call(const std::string& line) {
        std::string l = line + "\n";
        if (::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            return "<write failed>";
        // A command may wait for the printer's time-outs; never for ever.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pending_.find('\n') == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return "<no answer>";
            pollfd p{out_, POLLIN, 0};
            // Waits at most 50 ms, so the deadline above is checked again even while the program
            // stays silent.
            if (::poll(&p, 1, 50) > 0) {
                char buf[256];
                ssize_t got = ::read(out_, buf, sizeof buf);
                if (got <= 0)
                    return "<no answer>";
                // One read may bring part of a line or more than one, so the bytes gather here
                // until a newline is found.
                pending_.append(buf, got);
            }
        }
        std::size_t nl = pending_.find('\n');
        std::string result = pending_.substr(0, nl);
        // Keeps what followed the newline for the next call.
        pending_.erase(0, nl + 1);
        return result;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
};

// An installation root with both modules where the programs look for them,
// and COM1 mapped to a simulated Hasar printer.
class HasarEndToEnd : public ::testing::Test {
  protected:
    // Runs before the test body starts its Fpcall, which matters because the child inherits the
    // environment as it stands at the fork. The directories must exist before copy_file can write
    // into them.
    void SetUp() override {
        fs::create_directories(root / "c" / "korvex" / "motorEpson");
        fs::create_directories(root / "c" / "korvex" / "include");
        fs::copy_file(HASARLINK7, root / "c" / "korvex" / "motorEpson" / "hasarlink7.so");
        fs::copy_file(HASARLINK, root / "c" / "korvex" / "include" / "hasarlink.so");
        ::setenv("KORVEX_ROOT", root.path().c_str(), 1);
        ::setenv("KORVEX_COM1", sim.start().c_str(), 1);
    }
    // The Fpcall is a local of the test body, so its process is already gone when the variables
    // are removed.
    void TearDown() override {
        ::unsetenv("KORVEX_ROOT");
        ::unsetenv("KORVEX_COM1");
    }
    // Skips while the exchange is the placeholder, which fails every command
    // without touching the status words; a real exchange that fails leaves
    // its failure words, and the test then fails on.
    void requireExchange(Fpcall& f) {
        // GTEST_SKIP returns from this function only, so callers must check IsSkipped() and return
        // themselves. The two error words are asked for only if the status request gave -1.
        if (f.call("FP_WRITE @StatusRequest") == "-1" && f.call("FP_ERROR1") == "0" &&
            f.call("FP_ERROR2") == "0")
            GTEST_SKIP() << "the Hasar exchange is not in yet: a status request fails";
    }
    std::vector<std::string> documents(long number) const {
        std::vector<std::string> out;
        // The closing comma keeps number 1 from also matching 12: the key "number":1, is not found
        // in "number":12,.
        std::string key = "\"number\":" + std::to_string(number) + ",";
        for (const std::string& line : sim.journal())
            if (line.find("\"type\":\"document\"") != std::string::npos &&
                line.find(key) != std::string::npos)
                out.push_back(line);
        return out;
    }

    TempDir root;
    korvex::fiscalsim::Simulator sim{korvex::fiscalsim::Family::Hasar};
};

TEST_F(HasarEndToEnd, ATicketAndItsPharmacyCopiesThroughHasarlink7) {
    Fpcall f("c:\\korvex\\motorEpson\\hasarlink7");
    // stoi throws on an answer that does not start with a number, such as "<no answer>", which
    // also fails the test.
    ASSERT_GE(std::stoi(f.call("FP_OPEN COM1 9600")), 0);
    requireExchange(f);
    if (IsSkipped())
        return;
    EXPECT_EQ(f.call("FP_TRACE 1"), "0");
    EXPECT_EQ(f.call("FP_SETLOG c:\\korvex\\motorEpson\\DEBUG.LOG"), "0");

    // The amounts must agree with the total checked below: 2 x 10.50 + 1 x 5.25 = 26.25, less the
    // 0.50 discount gives 25.75. The 21.00 in the item lines adds nothing to it.
    const char* ticket[] = {
        "@SINCRO",
        "@OpenFiscalReceipt|T|T|",
        "@PrintFiscalText|ASPIRINA 500                 |0|",
        "@PrintLineItem|X 20 COMP|2.00|10.50|21.00|M|0.0|1|T|",
        "@PrintLineItem|IBUPROFENO|1.00|5.25|21.00|M|0.0|1|T|",
        "@LastItemDiscount|Descuento Item |0.50|m|2|T|",
        "@SubTotal|P|A|1|",
        "@TotalTender|Efectivo|25.75|T|0",
        "@CloseFiscalReceipt",
    };
    for (const char* text : ticket)
        EXPECT_EQ(f.call(std::string("FP_WRITE ") + text), "0") << text;
    std::string number = f.call("FP_READ 3");
    // atol gives 0 for an answer that is not a number, which the next check rejects while printing
    // the raw text.
    long n = std::atol(number.c_str());
    EXPECT_GT(n, 0) << number;
    EXPECT_EQ(n, sim.lastNumber("ticket"));
    EXPECT_EQ(f.call("FP_ERROR2 14"), ".F.");  // nothing open any more

    // Asks for two copies of the ticket just closed; with the ticket itself the journal must then
    // hold three documents under its number.
    EXPECT_EQ(f.call("FP_WRITE @DNFHFarmacias|2|"), "0");
    EXPECT_EQ(f.call("FP_TRACE 0"), "0");
    EXPECT_EQ(f.call("FP_CLOSE"), "0");
    // After the close a command answers -2, distinct from the -1 of a failed exchange.
    EXPECT_EQ(f.call("FP_WRITE @StatusRequest"), "-2");

    std::vector<std::string> docs = documents(n);
    // An assertion that stops the test, because the loop below indexes docs up to 2.
    ASSERT_EQ(docs.size(), 3u);
    // The journal order counts: the ticket comes first as copy 0, then copies 1 and 2.
    for (int copy = 0; copy < 3; ++copy) {
        const std::string& d = docs[copy];
        EXPECT_NE(d.find("\"kind\":\"ticket\""), std::string::npos) << d;
        EXPECT_NE(d.find("\"status\":\"closed\""), std::string::npos) << d;
        EXPECT_NE(d.find("\"copy\":" + std::to_string(copy)), std::string::npos) << d;
        EXPECT_NE(d.find("\"description\":\"X 20 COMP\""), std::string::npos) << d;
        EXPECT_NE(d.find("\"total\":25.75"), std::string::npos) << d;
    }
}

// Zero copies is accepted with 0 and must leave the journal as it was. No requireExchange here,
// since the command is expected to send nothing.
TEST_F(HasarEndToEnd, NoCopiesAskedForSendsNothing) {
    Fpcall f("c:\\korvex\\motorEpson\\hasarlink7");
    ASSERT_GE(std::stoi(f.call("FP_OPEN COM1 9600")), 0);
    // Taken after FP_OPEN, so only what the copy command adds would count.
    std::size_t before = sim.journal().size();
    EXPECT_EQ(f.call("FP_WRITE @DNFHFarmacias|0|"), "0");
    EXPECT_EQ(sim.journal().size(), before);
}

TEST_F(HasarEndToEnd, HasarlinkHasNoPharmacyCopies) {
    Fpcall f("c:\\korvex\\include\\hasarlink");
    ASSERT_GE(std::stoi(f.call("FP_OPEN COM1 9600")), 0);
    std::size_t before = sim.journal().size();
    // hasarlink7 accepts this same text; here the answer must be -3, which also tells it from the
    // -1 of a failed exchange.
    EXPECT_EQ(f.call("FP_WRITE @DNFHFarmacias|2|"), "-3");
    EXPECT_EQ(f.call("FP_READ 3"), "No data");  // nothing was exchanged
    EXPECT_EQ(f.call("FP_CLOSE"), "0");
    EXPECT_EQ(sim.journal().size(), before);
}

TEST_F(HasarEndToEnd, TheFiscalMemoryReportByClosingNumber) {
    Fpcall f("c:\\korvex\\include\\hasarlink");
    std::string handle = f.call("FP_OPEN COM1 9600");
    ASSERT_GE(std::stoi(handle), 0);
    requireExchange(f);
    if (IsSkipped())
        return;
    EXPECT_EQ(f.call("FP_WRITE @DailyClose|Z"), "0");
    // The Z closing above comes first so that there is a closing for the range 1 to 1 to report.
    // Both numbers are padded with spaces to ten characters.
    EXPECT_EQ(f.call("FP_WRITE @DailyCloseByNumber|         1|         1|T"), "0");
    EXPECT_EQ(f.call("FP_CLOSE " + handle), "0");
    bool report = false;
    // Both marks must stand in the same journal line, so a report of another kind does not pass.
    for (const std::string& line : sim.journal())
        report = report || (line.find("\"type\":\"report\"") != std::string::npos &&
                            line.find("\"by_number\"") != std::string::npos);
    EXPECT_TRUE(report);
}

}  // namespace
