// fpcall driven through pipes, line by line, against the test libraries.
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

namespace {

namespace fs = std::filesystem;
using korvex::testing::readFile;
using korvex::testing::TempDir;

// n is the least to wait for, not a limit: a read takes up to 256 bytes at once, so more than n
// may come back. The loop also ends at the deadline, and at end of file or a read error, so
// callers must check the size of what they get.
std::string readSome(int fd, std::size_t n, int ms) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[256];
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got <= 0)
                break;
            out.append(buf, got);
        }
    }
    return out;
}

// fpcall with its standard input, output and error on pipes.
class Fpcall {
  public:
    explicit Fpcall(const std::string& library) {
        int in[2], out[2], err[2];
        // pipe returns 0 on success. The test cannot go on without its pipes, and the ASSERT
        // macros do not work in a constructor.
        if (::pipe(in) || ::pipe(out) || ::pipe(err))
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // After dup2 the child needs only descriptors 0 to 2. A leftover copy of in[1] would
            // keep its standard input open for good, and finish would wait in vain for it to exit.
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                ::close(fd);
            ::execl(FPCALL, FPCALL, library.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    // A test that ends without finish, for example on a failed ASSERT, still has a running child.
    // It is killed and waited for here so that no process is left behind.
    ~Fpcall() {
        if (in_ >= 0)
            ::close(in_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }
    // Sends one line and reads the one result line it gives.
    std::string call(const std::string& line) {
        std::string l = line + "\n";
        EXPECT_EQ(::write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
        // Output may arrive in pieces or several lines at a time. Whatever follows the first
        // newline stays in pending_ for the next call, which keeps results matched to their lines.
        while (pending_.find('\n') == std::string::npos) {
            std::string more = readSome(out_, 1, 5000);
            // Nothing came for five seconds or the program has ended. The marker makes the
            // caller's comparison fail with a readable text instead of hanging.
            if (more.empty())
                return "<no answer>";
            pending_ += more;
        }
        std::size_t nl = pending_.find('\n');
        std::string result = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return result;
    }
    // Closes standard input and waits for the exit code; what is left on the
    // output and the error stream.
    int finish(std::string* out = nullptr, std::string* err = nullptr) {
        ::close(in_);
        // Marks the descriptor as closed so that the destructor does not close the same number
        // again.
        in_ = -1;
        // The size is far above what is expected, so the read ends at end of file or after two
        // seconds. Reading comes before waitpid because a child blocked on a full pipe would never
        // exit.
        std::string o = pending_ + readSome(out_, 1 << 20, 2000);
        std::string e = readSome(err_, 1 << 20, 2000);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // From here on the process id may be given to another process, so the destructor must not
        // signal it.
        reaped_ = true;
        if (out)
            *out = o;
        if (err)
            *err = e;
        // Death by a signal becomes 128 plus its number, as shells report it: SIGABRT (6) gives
        // 134, which cannot pass for an expected 0 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string pending_;
};

// A pseudo-terminal that stands in for the serial port: the library opens the slave side by name
// and the test reads from the master what was sent.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(master_);
        ::unlockpt(master_);
        slave_ = ::ptsname(master_);
        // The slave can be opened only after grantpt and unlockpt. Holding it open here keeps the
        // master usable when the library closes the port, since on Linux reading a master whose
        // slave has no opener fails with EIO.
        keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~Pty() {
        ::close(keep_);
        ::close(master_);
    }
    const std::string& slave() const { return slave_; }
    std::string receive(std::size_t n, int ms = 2000) { return readSome(master_, n, ms); }

  private:
    int master_ = -1, keep_ = -1;
    std::string slave_;
};

class FpcallTest : public ::testing::Test {
  protected:
    // COM7 is led to the pseudo-terminal through the environment. The variable has to be set
    // before an Fpcall is made, because the child gets its copy at the fork.
    void SetUp() override { ::setenv("KORVEX_COM7", pty.slave().c_str(), 1); }
    void TearDown() override { ::unsetenv("KORVEX_COM7"); }
    Pty pty;
};

TEST_F(FpcallTest, ShowsTheWrongCallValues) {
    // Both libraries must give the same values. The cases share one process and none of them opens
    // a port, so the order leaves no state behind.
    for (const char* lib : {FPTEST_EPSON, FPTEST_HASAR}) {
        Fpcall f(lib);
        struct Case {
            const char* line;
            const char* result;
        } cases[] = {
            {"FP_OPEN", "-1"},
            {"FP_OPEN COM7", "-1"},
            {"FP_OPEN COM7 fast", "-1"},
            {"FP_OPEN COM7 9600 1", "-1"},
            {"FP_CLOSE 1 2", "-1"},
            {"FP_CLOSE one", "-1"},
            {"FP_WRITE", "-1"},
            {"FP_READ", "No data"},
            {"FP_READ three", "No data"},
            {"FP_READ 3 3", "No data"},
            {"FP_TRACE", "-1"},
            {"FP_TRACE on", "-1"},
            {"FP_SETLOG", "-1"},
            {"FP_ERROR1", "0"},
            {"FP_ERROR2 16", ".F."},
            {"FP_READ 3", "No data"},
            {"FP_OPEN COM99 9600", "-1"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(f.call(c.line), c.result) << lib << ": " << c.line;
        // Wrong calls are ordinary results, not failures of the program, so it still exits with 0.
        EXPECT_EQ(f.finish(), 0);
    }
}

TEST_F(FpcallTest, RunsADocumentThroughTheEpsonTestLibrary) {
    TempDir dir;
    Fpcall f(FPTEST_EPSON);
    EXPECT_EQ(f.call("FP_WRITE @SINCRO"), "-1");  // no port yet
    std::string handle = f.call("FP_OPEN COM7 9600");
    ASSERT_FALSE(handle.empty());
    EXPECT_GE(std::stoi(handle), 0);
    // A second open is refused while the port is open, and the first one stays usable, as the
    // writes below show.
    EXPECT_EQ(f.call("FP_OPEN COM7 9600"), "-1");
    EXPECT_EQ(f.call("FP_TRACE 1"), "0");
    EXPECT_EQ(f.call("FP_SETLOG " + (dir / "debug.log").string()), "0");

    // fpcall puts only the call name in upper case. The text goes through as typed, so the library
    // itself has to accept the lower-case command.
    EXPECT_EQ(f.call("fp_write @sincro"), "0");
    // Ten bytes: STX, sequence, command, FS, N, ETX and four checksum digits. The comparison
    // starts at index 2 to skip the sequence byte, which the library chooses.
    std::string frame = pty.receive(10);
    ASSERT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame.substr(2, 3), "\x2A\x1CN");

    // Escapes reach the library as bytes.
    EXPECT_EQ(f.call("FP_WRITE @FRAME|41|a\\x1Fb\\\\c\\x7F"), "0");
    frame = pty.receive(15);
    ASSERT_EQ(frame.size(), 15u);
    EXPECT_EQ(frame.substr(2, 8), std::string("\x41\x1C"
                                              "a\x1F"
                                              "b\\c\x7F",
                                              8));

    // Sets up a reply by hand: the two status words in hex, then the data fields. The reads that
    // follow depend on it.
    EXPECT_EQ(f.call("FP_WRITE @REPLY|8000|0600|12\\x01|X"), "0");
    EXPECT_EQ(f.call("FP_READ 3"), "12\\x01");
    // 65539 is 65536 + 3 and gives field 3 again, so only the low 16 bits of the number count.
    EXPECT_EQ(f.call("FP_READ 65539"), "12\\x01");
    EXPECT_EQ(f.call("FP_READ 0"), "No data");
    EXPECT_EQ(f.call("FP_ERROR1"), "32768");
    // Bits are counted from 1: 8000 hex is 32768 and has only bit 16 set, so asking for bit 1
    // gives .F.
    EXPECT_EQ(f.call("FP_ERROR1 16"), ".T.");
    EXPECT_EQ(f.call("FP_ERROR1 1"), ".F.");
    EXPECT_EQ(f.call("FP_ERROR2"), "1536");
    EXPECT_EQ(f.call("FP_WRITE @TICKECIERRA"), "-3");
    // The refused command has not wiped the earlier reply.
    EXPECT_EQ(f.call("FP_READ 3"), "12\\x01");
    // The trailing space matters: it passes an empty text, while FP_WRITE alone passes no argument
    // and gives -1.
    EXPECT_EQ(f.call("FP_WRITE "), "-3");  // an empty text

    EXPECT_EQ(f.call("FP_WRITE @STR|2|50%d"), "0");
    // The %d must reach the log as typed, which shows that the parameter is not used as a format
    // string.
    EXPECT_NE(readFile(dir / "debug.log").find("param: 50%d,\t   maxlen es: 2\r\n"),
              std::string::npos);
    EXPECT_EQ(f.call("FP_TRACE 0"), "0");
    EXPECT_EQ(f.call("FP_CLOSE " + handle), "0");
    EXPECT_EQ(f.call("FP_WRITE @SINCRO"), "-1");
    // This message comes from fpcall, which checks the name against its own list before calling
    // the library.
    EXPECT_EQ(f.call("FP_PRINT x"), "ERROR unknown call FP_PRINT");
    // A blank line gives no result line: the next answer is the next call's.
    EXPECT_EQ(f.call("\nFP_CLOSE"), "0");
}

TEST_F(FpcallTest, HasarCodesAndItsReleaseMessage) {
    Fpcall f(FPTEST_HASAR);
    // Without a port this library answers -2, where the Epson one answers -1.
    EXPECT_EQ(f.call("FP_WRITE @SINCRO"), "-2");
    EXPECT_GE(std::stoi(f.call("FP_OPEN COM7 9600")), 0);
    EXPECT_EQ(f.call("FP_WRITE @NOSUCH"), "-3");
    EXPECT_EQ(f.call("FP_CLOSE"), "0");
    // The same unknown command gave -3 with the port open, so the port is checked before the
    // command.
    EXPECT_EQ(f.call("FP_WRITE @NOSUCH"), "-2");
    std::string out, err;
    EXPECT_EQ(f.finish(&out, &err), 0);
    EXPECT_EQ(out, "");
    // The library writes this when it is released at end of input. It must go to standard error,
    // since standard output carries only results.
    EXPECT_EQ(err, "\nDescarga del driver fiscal finalizada...\n");
}

TEST_F(FpcallTest, LoadsByWindowsPathThroughTheMapping) {
    TempDir root;
    fs::create_directories(root / "c" / "korvex" / "include");
    // The drive letter becomes the directory c under the root. The call below gives upper-case
    // directories and no extension, so the mapping has to settle both.
    fs::copy_file(FPTEST_EPSON, root / "c" / "korvex" / "include" / "fptest_epson.so");
    ::setenv("KORVEX_ROOT", root.path().c_str(), 1);
    {
        Fpcall f("C:\\KORVEX\\INCLUDE\\fptest_epson");
        EXPECT_EQ(f.call("FP_ERROR1"), "0");
        EXPECT_EQ(f.finish(), 0);
    }
    {
        Fpcall f("c:\\korvex\\include\\nosuch");
        std::string err;
        // Loading fails before any line is read, so the exit code is 2 and the reason is on
        // standard error.
        EXPECT_EQ(f.finish(nullptr, &err), 2);
        EXPECT_NE(err.find("fpcall: "), std::string::npos);
    }
    ::unsetenv("KORVEX_ROOT");
}

}  // namespace
