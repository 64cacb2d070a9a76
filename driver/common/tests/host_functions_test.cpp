// The eight host functions as a host sees them: the test libraries (the
// framework with each family's traits) loaded through platform/extlib.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "platform/extlib/fiscal_printer.h"
#include "platform/extlib/library.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver {
namespace {

namespace fs = std::filesystem;
using extlib::HostError;
using extlib::Library;
using extlib::Value;
using korvex::testing::readFile;
using korvex::testing::TempDir;

// Loads two test libraries through the extlib loader and checks what a host gets back from their
// FP_ functions. A fixture maps COM7 to a pseudo-terminal and COM8 to a path that does not exist,
// then loads the library under test with a fake host that serves memos and variables from maps and
// collects screen output. Arguments go in as Value lists, and bytes sent to the port are read from
// the terminal's master side. An FP_WRITE needs an open port first, otherwise it returns a refusal
// code. @REPLY texts set the status words and fields that later reads return, so no printer has to
// answer.
struct Host : extlib::HostServices {
    std::string screen;
    std::map<std::uint32_t, std::string> memos;
    std::map<std::uint32_t, std::int32_t> memoSizes;  // a size other than the memo's own
    std::map<std::uint32_t, Value> variables;

    void screenWrite(std::string_view bytes) override { screen += bytes; }
    // A size set in memoSizes wins over the real length, so a test can announce 10 bytes for the
    // 3-byte "abc" and make the read come up short. A ref in neither map gives nullopt, which the
    // library has to turn into a host error.
    std::optional<std::int32_t> memoSize(std::uint32_t ref) override {
        if (memoSizes.count(ref))
            return memoSizes[ref];
        if (!memos.count(ref))
            return std::nullopt;
        return static_cast<std::int32_t>(memos[ref].size());
    }
    // Returns how many bytes were copied and adds no terminator. Asked for 10 bytes of "abc" it
    // copies 3 and returns 3; that short count is the only sign of a failed read.
    std::int32_t memoRead(std::uint32_t ref, char* dest, std::uint32_t count) override {
        const std::string& m = memos[ref];
        // The template argument is spelled out because count and size() may differ in type, and
        // std::min cannot deduce one type from two.
        std::uint32_t n = std::min<std::uint32_t>(count, m.size());
        std::copy_n(m.data(), n, dest);
        return static_cast<std::int32_t>(n);
    }
    // The count() check comes first because operator[] would insert a default Value, and an
    // undefined variable would then look defined.
    std::optional<Value> loadVariable(std::uint32_t ref) override {
        if (!variables.count(ref))
            return std::nullopt;
        return variables[ref];
    }
};

Value C(std::string_view s) {
    return Value::character(s);
}
Value I(std::int32_t i) {
    return Value::integerValue(i);
}

// A pseudo-terminal pair used as the serial line: the library opens the slave by its path, and the
// test reads from the master what was written there.
class Pty {
  public:
    Pty() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process,
        // and O_NONBLOCK keeps a read without data from hanging.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(master_);
        ::unlockpt(master_);
        // ptsname returns a pointer to storage that a later call may overwrite, so the path is
        // copied into a string.
        slave_ = ::ptsname(master_);
        // Keeps one slave descriptor open for the life of the object. On Linux the master reports
        // a hang-up once the last slave descriptor closes, which would disturb receive() between
        // an FP_CLOSE and the next FP_OPEN. The slave can be opened only after unlockpt.
        keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~Pty() {
        ::close(keep_);
        ::close(master_);
    }
    const std::string& slave() const { return slave_; }
    // Returns as soon as n bytes are in or ms has passed, so the result may be shorter than n, or
    // longer because one read takes up to 256 bytes. Tests prove silence with receive(1, 100): an
    // empty result means nothing arrived for 100 ms.
    std::string receive(std::size_t n, int ms = 2000) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            // Waits in slices of 20 ms so that the loop gets back to its deadline check even when
            // nothing arrives.
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                ssize_t got = ::read(master_, buf, sizeof buf);
                // A read can return -1 or 0. Only a positive count may reach append, where -1
                // would turn into a huge size.
                if (got > 0)
                    out.append(buf, got);
            }
        }
        return out;
    }

  private:
    int master_ = -1, keep_ = -1;
    std::string slave_;
};

// The test parameter: which library file to load, and which of the two sets of result codes and
// texts to expect from it.
struct Library_ {
    const char* file;
    bool hasar;
};

class HostFunctions : public ::testing::TestWithParam<Library_> {
  protected:
    void SetUp() override {
        ::setenv("KORVEX_COM7", pty.slave().c_str(), 1);
        ::setenv("KORVEX_COM8", "/nonexistent/tty", 1);
        // The library keeps a pointer to host, so host has to outlive it. The port variables are
        // already set here, before any FP_OPEN can need them.
        lib = Library::loadFile(GetParam().file, &host);
    }
    // The library goes first, while the port variables, the terminal and the host still exist. lib
    // may be null already when a test has moved it away; reset() accepts that.
    void TearDown() override {
        lib.reset();
        ::unsetenv("KORVEX_COM7");
        ::unsetenv("KORVEX_COM8");
    }
    // For calls that return an integer. A result of another kind is reported under the function's
    // name, and the test goes on.
    std::int32_t call(const char* name, std::vector<Value> args = {}) {
        Value v = lib->call(name, args);
        EXPECT_EQ(v.kind, Value::Kind::Integer) << name;
        return v.integer;
    }
    std::string read(std::vector<Value> args) {
        Value v = lib->call("FP_READ", args);
        EXPECT_EQ(v.kind, Value::Kind::Character);
        return v.text;
    }
    // The same functions that return the whole status word without arguments return a logical when
    // given a bit number. Bits count from 1, so bit 16 is 0x8000.
    bool bit(const char* name, int n) {
        std::vector<Value> args = {I(n)};
        Value v = lib->call(name, args);
        EXPECT_EQ(v.kind, Value::Kind::Logical);
        return v.isTrue();
    }
    // Opens COM7 and makes it the current port for FP_WRITE. A negative result means the open was
    // refused.
    int open() { return call("FP_OPEN", {C("COM7"), I(9600)}); }
    bool hasar() const { return GetParam().hasar; }

    Pty pty;
    Host host;
    std::unique_ptr<Library> lib;
};

TEST_P(HostFunctions, RegistersTheEightFunctionsInOrderThenItsHook) {
    std::vector<std::string> expected = {"FP_OPEN",   "FP_CLOSE", "FP_WRITE", "FP_ERROR1",
                                         "FP_ERROR2", "FP_READ",  "FP_TRACE", "FP_SETLOG"};
    expected.push_back(hasar() ? "SWATCHT" : "SWATCHI");
    EXPECT_EQ(lib->functionNames(), expected);
    EXPECT_EQ(lib->name(), hasar() ? "hasarlink" : "epsonlink");
    // The name was registered in capitals, so this lookup shows that case does not matter.
    EXPECT_TRUE(lib->has("fp_write"));
    EXPECT_EQ(lib->params("FP_OPEN"), "CI");
    EXPECT_EQ(lib->params("FP_CLOSE"), ".I");
}

TEST_P(HostFunctions, ReleaseRunsTheUnloadHook) {
    // The screen is still empty after loading, so text found later can come only from release().
    EXPECT_EQ(host.screen, "");
    lib->release();
    EXPECT_EQ(host.screen, hasar() ? "\nDescarga del driver fiscal finalizada...\n" : "");
}

TEST_P(HostFunctions, WrongCallValues) {
    struct Case {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"FP_OPEN", {}},
        {"FP_OPEN", {C("COM7")}},
        {"FP_OPEN", {I(9600), C("COM7")}},
        {"FP_OPEN", {C("COM7"), C("9600")}},
        {"FP_OPEN", {C("COM7"), I(9600), I(1)}},
        {"FP_CLOSE", {I(1), I(2)}},
        {"FP_CLOSE", {C("1")}},
        {"FP_WRITE", {}},
        {"FP_WRITE", {I(5)}},
        {"FP_WRITE", {C("@SINCRO"), C("x")}},
        {"FP_TRACE", {}},
        {"FP_TRACE", {C("1")}},
        {"FP_SETLOG", {}},
        {"FP_SETLOG", {I(1)}},
    };
    // No port is open here, and with hasar() true a well-formed FP_WRITE would return -2. Getting
    // -1 shows that the arguments are checked before the port.
    for (const Case& c : cases)
        EXPECT_EQ(call(c.name, c.args), -1) << c.name << " with " << c.args.size();
    EXPECT_EQ(read({}), "No data");
    EXPECT_EQ(read({C("3")}), "No data");
    EXPECT_EQ(read({I(3), I(3)}), "No data");
}

TEST_P(HostFunctions, RightAfterLoadingThereIsNoReply) {
    // Calls the library directly because call() passes on only the integer and drops the width.
    Value word = lib->call("FP_ERROR1");
    EXPECT_EQ(word.integer, 0);
    EXPECT_EQ(word.width, 6);
    EXPECT_EQ(call("FP_ERROR2"), 0);
    // Fields 1 and 2, the status words, are missing too, although FP_ERROR1 and FP_ERROR2 already
    // answer 0.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(read({I(n)}), "No data");
    EXPECT_FALSE(bit("FP_ERROR1", 1));
}

TEST_P(HostFunctions, WriteWithoutAPortIsRefused) {
    int noPort = hasar() ? -2 : -1;
    // An unknown name and an empty text get the no-port code instead of -3, so the port is checked
    // before the text is looked at.
    for (const char* text : {"@SINCRO", "@NOSUCH", ""})
        EXPECT_EQ(call("FP_WRITE", {C(text)}), noPort) << text;
    EXPECT_EQ(pty.receive(1, 100), "");
}

TEST_P(HostFunctions, DispatchesCommandTexts) {
    int h = open();
    ASSERT_GE(h, 0);
    Value v = lib->call("FP_OPEN", std::vector<Value>{C("COM7"), I(9600)});
    EXPECT_EQ(v.integer, -1);  // not shared
    EXPECT_EQ(v.width, 5);

    EXPECT_EQ(call("FP_WRITE", {C("@sincro")}), 0);
    // The frame has one byte more when hasar() is true, and it sits before the command, so the
    // same three bytes start at offset 3 instead of 2.
    std::string frame = pty.receive(hasar() ? 11 : 10);
    ASSERT_EQ(frame.size(), hasar() ? 11u : 10u);
    EXPECT_EQ(frame.substr(hasar() ? 3 : 2, 3), "\x2A\x1CN");

    // Names must match whole: a leading blank or a trailing digit makes another name. @PAUSE shows
    // that a command can succeed without sending a byte.
    struct Case {
        const char* text;
        int result;
    } cases[] = {{" @SINCRO", -3},  {"@SINCRO2", -3},     {"", -3},        {"@NOHANDLER", -3},
                 {"@AFTEREND", -3}, {"@TICKECIERRA", -3}, {"@PAUSE|20", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(call("FP_WRITE", {C(c.text)}), c.result) << c.text;
    EXPECT_EQ(pty.receive(1, 100), "");  // none of them sent anything

    // A variable that holds no text is no command text.
    host.variables[1] = I(5);
    host.variables[2] = C("@REPLY|0001|0002|77");
    // These are the codes the dispatch gives for a null text, not the -3 for an unknown name.
    EXPECT_EQ(call("FP_WRITE", {Value::variable(1)}), hasar() ? -4 : -1);
    EXPECT_EQ(call("FP_WRITE", {Value::variable(2)}), 0);
    EXPECT_EQ(read({I(3)}), "77");
}

TEST_P(HostFunctions, StatusWordsAndReplyFields) {
    ASSERT_GE(open(), 0);
    // The status words are read as hexadecimal: 8000 is 32768, with only bit 16 set, and 0600 is
    // 1536, or 1024 + 512, which sets bits 11 and 10. In FP_READ they are fields 1 and 2, so the
    // data starts at field 3.
    EXPECT_EQ(call("FP_WRITE", {C("@REPLY|8000|0600|123|456")}), 0);
    EXPECT_EQ(call("FP_ERROR1"), 32768);
    EXPECT_TRUE(bit("FP_ERROR1", 16));
    EXPECT_FALSE(bit("FP_ERROR1", 1));
    // Bit numbers outside 1 to 16 read as false and raise no error.
    EXPECT_FALSE(bit("FP_ERROR1", 0));
    EXPECT_FALSE(bit("FP_ERROR1", 17));
    EXPECT_FALSE(bit("FP_ERROR1", -16));
    EXPECT_EQ(call("FP_ERROR2"), 1536);
    EXPECT_TRUE(bit("FP_ERROR2", 10));
    EXPECT_TRUE(bit("FP_ERROR2", 11));
    EXPECT_FALSE(bit("FP_ERROR2", 12));
    EXPECT_EQ(read({I(1)}), "8000");
    EXPECT_EQ(read({I(3)}), "123");
    // Only the low 16 bits of the field number count: 65539 is 65536 + 3 and reads field 3, while
    // 65536 below becomes field 0, which does not exist.
    EXPECT_EQ(read({I(65539)}), "123");
    EXPECT_EQ(read({I(4)}), "456");
    EXPECT_EQ(read({I(5)}), "No data");  // the checksum digits are no field
    EXPECT_EQ(read({I(6)}), "No data");
    EXPECT_EQ(read({I(0)}), "No data");
    EXPECT_EQ(read({I(65536)}), "No data");
    // A name the table lacks leaves the reply as it was.
    EXPECT_EQ(call("FP_WRITE", {C("@TICKECIERRA")}), -3);
    EXPECT_EQ(read({I(3)}), "123");
    EXPECT_EQ(call("FP_ERROR1"), 32768);
    // An answer without data fields has no field 3, whatever follows its ETX.
    EXPECT_EQ(call("FP_WRITE", {C("@REPLY|0080|0600")}), 0);
    EXPECT_EQ(read({I(2)}), "0600");
    EXPECT_EQ(read({I(3)}), "No data");
    // A field longer than the read result is not handed out cut.
    EXPECT_EQ(call("FP_WRITE", {C("@REPLY|0000|0000|" + std::string(65, '9'))}), 0);
    EXPECT_EQ(read({I(3)}), "No data");
    // 64 characters still come back whole, so the limit lies exactly between this case and the 65
    // above.
    EXPECT_EQ(call("FP_WRITE", {C("@REPLY|0000|0000|" + std::string(64, '9'))}), 0);
    EXPECT_EQ(read({I(3)}), std::string(64, '9'));
}

// FP_OPEN says only -1; the host's printer tells the operator the port, its
// device and why, and a port that did open leaves nothing to tell.
TEST_P(HostFunctions, APortThatDoesNotOpenIsToldWithItsDeviceAndReason) {
    // lib is null from here on, so the fixture's call(), read() and open() must not be used in the
    // rest of this test.
    extlib::LibraryPrinter printer(std::move(lib));
    EXPECT_EQ(printer.open("COM8", 9600), -1);
    EXPECT_EQ(extlib::portNotOpenMessage(printer.openFailure()),
              "NO SE PUDO ABRIR EL PUERTO COM8 (/nonexistent/tty: no existe): "
              "COMPROBANTE NO IMPRESO");
    // The name itself is refused, so the text carries no device path, unlike the one for COM8.
    EXPECT_EQ(printer.open("COM0", 9600), -1);
    EXPECT_EQ(extlib::portNotOpenText(printer.openFailure()),
              "NO SE PUDO ABRIR EL PUERTO COM0 (nombre de puerto no valido)");

    int handle = printer.open("COM7", 9600);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(printer.openFailure().port, "");
    // The library holds the port: a second open is refused, and told as in use.
    EXPECT_EQ(printer.open("COM7", 9600), -1);
    EXPECT_EQ(extlib::portNotOpenText(printer.openFailure()),
              "NO SE PUDO ABRIR EL PUERTO COM7 (" + pty.slave() + ": en uso)");
    printer.close(handle);
    EXPECT_GE(printer.open("COM7", 9600), 0) << "asking why kept nothing open";
    printer.release();
}

TEST_P(HostFunctions, TraceFlagAndLogPath) {
    TempDir dir;
    ASSERT_GE(open(), 0);
    std::string log = (dir / "debug.log").string();
    EXPECT_EQ(call("FP_SETLOG", {C(log)}), 0);
    EXPECT_EQ(call("FP_TRACE", {I(65537)}), 0);  // the low 16 bits: 1
    // The %d must come out in the log unchanged, which shows that the text is not used as a format
    // string.
    EXPECT_EQ(call("FP_WRITE", {C("@STR|2|AB%dC")}), 0);
    EXPECT_NE(readFile(log).find("param: AB%dC,\t   maxlen es: 2\r\n"), std::string::npos);

    // Removing the log before each step makes its existence tell only about the command that
    // follows.
    fs::remove(log);
    EXPECT_EQ(call("FP_TRACE", {I(2)}), 0);
    EXPECT_EQ(call("FP_WRITE", {C("@STR|2|ABC")}), 0);
    // Trace value 2 writes the log only when hasar() is true; value 1 wrote it in both libraries.
    EXPECT_EQ(fs::exists(log), hasar());

    fs::remove(log);
    EXPECT_EQ(call("FP_TRACE", {I(0)}), 0);
    EXPECT_EQ(call("FP_WRITE", {C("@STR|2|ABC")}), 0);
    EXPECT_FALSE(fs::exists(log));

    // A log in a folder that does not exist changes no result.
    EXPECT_EQ(call("FP_SETLOG", {C((dir / "missing" / "debug.log").string())}), 0);
    EXPECT_EQ(call("FP_TRACE", {I(1)}), 0);
    EXPECT_EQ(call("FP_WRITE", {C("@STR|2|ABC")}), 0);
    EXPECT_EQ(call("FP_WRITE", {C("@NOSUCH")}), -3);
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A path past the log path's storage is refused and the path stays.
    EXPECT_EQ(call("FP_SETLOG", {C(std::string(300, 'p'))}), -1);
}

TEST_P(HostFunctions, MemoArguments) {
    ASSERT_GE(open(), 0);
    host.memos[1] = "@REPLY|0001|0002|memo";
    EXPECT_EQ(call("FP_WRITE", {Value::memo(1)}), 0);
    EXPECT_EQ(read({I(3)}), "memo");

    // "@NOSUCH|" has 8 characters, so the memo is 32767 bytes, the longest one accepted. The -3
    // proves that it reached the name lookup; one byte more raises a host error below.
    host.memos[2] = "@NOSUCH|" + std::string(32767 - 8, 'x');
    ASSERT_EQ(host.memos[2].size(), 32767u);
    EXPECT_EQ(call("FP_WRITE", {Value::memo(2)}), -3);

    // size is what the host announces and memo is what it can deliver. The cases are one byte over
    // the limit, a negative size, and 10 bytes promised where only 3 exist.
    struct Case {
        std::string memo;
        std::int32_t size;
        const char* error;
    } cases[] = {
        {std::string(32768, 'x'), 32768, "Memo is too large for FPATH function--32K limit"},
        {"abc", -1, "Invalid memo size\n"},
        {"abc", 10, "Error reading memo field\n"},
    };
    for (const Case& c : cases) {
        host.memos[3] = c.memo;
        host.memoSizes[3] = c.size;
        try {
            lib->call("FP_WRITE", std::vector<Value>{Value::memo(3)});
            // Reached only if the call returned normally. The failure does not stop the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "no host error for " << c.error;
        } catch (const HostError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    EXPECT_THROW(lib->call("FP_WRITE", std::vector<Value>{Value::memo(99)}), HostError);
    EXPECT_THROW(lib->call("FP_WRITE", std::vector<Value>{Value::variable(99)}), HostError);
    // The reply is untouched by the refused calls.
    EXPECT_EQ(read({I(3)}), "memo");
}

TEST_P(HostFunctions, CloseRules) {
    int h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(call("FP_CLOSE"), 0);  // the current port
    // The same code as before any port was opened: closing leaves no current port.
    EXPECT_EQ(call("FP_WRITE", {C("@SINCRO")}), hasar() ? -2 : -1);
    h = open();
    ASSERT_GE(h, 0);  // it was really closed
    EXPECT_EQ(call("FP_CLOSE", {I(h)}), 0);
    h = open();
    ASSERT_GE(h, 0);
    // A foreign handle closes nothing, and no port is current afterwards.
    EXPECT_EQ(call("FP_CLOSE", {I(h + 77)}), 0);
    EXPECT_EQ(call("FP_WRITE", {C("@SINCRO")}), hasar() ? -2 : -1);
    EXPECT_EQ(open(), -1);  // still held by the lost handle
    // Releasing the library closes it, so the next document can open the port.
    lib->release();
    lib = Library::loadFile(GetParam().file, &host);
    EXPECT_GE(open(), 0);
}

TEST_P(HostFunctions, OpenOfAMissingPortLeavesTheCurrentOne) {
    ASSERT_GE(open(), 0);
    EXPECT_EQ(call("FP_OPEN", {C("COM8"), I(9600)}), -1);
    EXPECT_EQ(call("FP_OPEN", {C("LPT1"), I(9600)}), -1);
    // 0 instead of the no-port code shows that the two failed opens did not replace the current
    // port.
    EXPECT_EQ(call("FP_WRITE", {C("@SINCRO")}), 0);
}

// Runs every TEST_P above once per library and names the runs after the library instead of an
// index.
INSTANTIATE_TEST_SUITE_P(BothLibraries, HostFunctions,
                         ::testing::Values(Library_{FPTEST_EPSON, false},
                                           Library_{FPTEST_HASAR, true}),
                         [](const auto& info) { return info.param.hasar ? "Hasar" : "Epson"; });

TEST(LoadedLibraries, NeverShareState) {
    // Declared before the libraries, so the folder is removed only after they are destroyed.
    TempDir dir;
    // The dynamic loader returns the object already loaded when the same file is opened twice, and
    // its globals would be shared. Two copies under different names count as two libraries.
    fs::copy_file(FPTEST_EPSON, dir / "one.so");
    fs::copy_file(FPTEST_EPSON, dir / "two.so");
    Pty pty;
    ::setenv("KORVEX_COM7", pty.slave().c_str(), 1);
    Host host;
    auto one = Library::loadFile(dir / "one.so", &host);
    auto two = Library::loadFile(dir / "two.so", &host);
    auto hasar = Library::loadFile(FPTEST_HASAR, &host);
    std::vector<Value> open = {C("COM7"), I(9600)};
    EXPECT_GE(one->call("FP_OPEN", open).integer, 0);
    std::vector<Value> reply = {C("@REPLY|0004|0008|1")};
    EXPECT_EQ(one->call("FP_WRITE", reply).integer, 0);
    // Only the first library received the reply. The second must still show 0, or the two would be
    // sharing a status word.
    EXPECT_EQ(one->call("FP_ERROR1").integer, 4);
    EXPECT_EQ(two->call("FP_ERROR1").integer, 0);
    EXPECT_EQ(two->call("FP_WRITE", reply).integer, -1);  // no port of its own
    EXPECT_EQ(hasar->call("FP_WRITE", reply).integer, -2);
    ::unsetenv("KORVEX_COM7");
}

}  // namespace
}  // namespace korvex::driver
