/*
 * Drives Library against a small sample extension module, with a host that lives in memory, to pin
 * down what a caller may rely on from load to release. Each test that loads hands its
 * RecordingHost to the loader, then calls functions by name and checks the returned Value or what
 * the host gathered. The module talks back through the host: its hooks write to the screen string,
 * and its Describe function reads memos and variables from the maps. The host is declared before
 * the library in every test, so it is destroyed after it and is still there for output written on
 * unload.
 */
#include "platform/extlib/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/os/paths.h"
#include "tests/support/temp_dir.h"

namespace korvex::extlib {
namespace {

namespace fs = std::filesystem;
using korvex::testing::TempDir;

struct RecordingHost : HostServices {
    std::string screen;
    std::map<std::uint32_t, std::string> memos;
    std::map<std::uint32_t, Value> variables;
    std::int32_t shortRead = -1;  // when >= 0, memoRead gives at most this many bytes

    void screenWrite(std::string_view bytes) override { screen += bytes; }
    // An unknown ref gives nullopt, not a size of 0, so that a missing memo can be told from an
    // empty one; the error test relies on this for memo 99.
    std::optional<std::int32_t> memoSize(std::uint32_t ref) override {
        auto it = memos.find(ref);
        if (it == memos.end())
            return std::nullopt;
        return static_cast<std::int32_t>(it->second.size());
    }
    // Expects a ref that memoSize has already found, since at() throws for any other. The count is
    // cut to the memo's size and then to shortRead: with "abcdef", a count of 6 and shortRead 2,
    // two bytes are copied and 2 is returned.
    std::int32_t memoRead(std::uint32_t ref, char* dest, std::uint32_t count) override {
        const std::string& m = memos.at(ref);
        std::uint32_t n = std::min<std::uint32_t>(count, m.size());
        if (shortRead >= 0)
            n = std::min<std::uint32_t>(n, shortRead);
        std::copy_n(m.data(), n, dest);
        return static_cast<std::int32_t>(n);
    }
    std::optional<Value> loadVariable(std::uint32_t ref) override {
        auto it = variables.find(ref);
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    }
};

// The module's own load hook runs before its function flagged for load, and release goes the other
// way round: the flagged Bye first, then the unload hook.
TEST(ExtLibrary, RunsHooksInOrderAroundTheLibrarysLife) {
    RecordingHost host;
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    EXPECT_EQ(host.screen, "on_load;HELLO;");
    EXPECT_EQ(lib->name(), "sample");
    lib->release();
    EXPECT_EQ(host.screen, "on_load;HELLO;BYE;on_unload;");
    lib->release();  // a second release does nothing
    EXPECT_EQ(host.screen, "on_load;HELLO;BYE;on_unload;");
}

TEST(ExtLibrary, FindsFunctionsWithoutRegardToCase) {
    RecordingHost host;
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    // One counter runs through the three spellings, so 1, 2, 3 shows that they reach the same
    // function and not separate entries.
    EXPECT_EQ(lib->call("count").integer, 1);
    EXPECT_EQ(lib->call("COUNT").integer, 2);
    Value v = lib->call("CoUnT");
    EXPECT_EQ(v.kind, Value::Kind::Integer);
    EXPECT_EQ(v.integer, 3);
    EXPECT_EQ(v.width, 5);
    EXPECT_TRUE(lib->has("describe"));
    EXPECT_EQ(lib->params("DESCRIBE"), ".C");
    // The whole name must match: neither a prefix of Count nor a longer name that starts with it
    // is accepted.
    EXPECT_THROW(lib->call("Coun"), NoSuchFunction);
    EXPECT_THROW(lib->call("Counts"), NoSuchFunction);
    // Names come back in the order of the module's table and with its capitals, whatever spelling
    // the calls used.
    EXPECT_EQ(lib->functionNames(),
              (std::vector<std::string>{"Hello", "Count", "Describe", "Fail", "Bye"}));
}

TEST(ExtLibrary, PassesArgumentBlocksWithTheirKinds) {
    RecordingHost host;
    // The explicit length of 9 (4 + 1 + 4) keeps the text after the zero byte; built from the
    // literal alone, the string would end at "memo".
    host.memos[7] = std::string("memo\0text", 9);
    host.variables[3] = Value::character("var");
    host.variables[4] = Value::integerValue(42);
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    std::vector<Value> args = {Value::character(std::string("a\0|b", 4)),
                               Value::integerValue(-5),
                               Value::logical(true),
                               Value::numberValue(2.5),
                               Value::variable(3),
                               Value::variable(4),
                               Value::memo(7)};
    Value r = lib->call("Describe", args);
    EXPECT_EQ(r.kind, Value::Kind::Character);
    // The length 51 covers the two embedded zero bytes, which must survive both directions. The
    // variables arrive as references and are described by the value they hold, hence V=C:var and
    // V=I:42; in M9/9 the first 9 is the memo's size and the second the bytes read.
    EXPECT_EQ(r.text, std::string("C:a\0|b,I:-5,L:T,N:2.5,V=C:var,V=I:42,M9/9:memo\0text", 51));
    // Without arguments the text must be empty: nothing of the previous call's long result may
    // remain.
    EXPECT_EQ(lib->call("Describe").text, "");
}

TEST(ExtLibrary, ShortMemoReadIsReportedToTheLibrary) {
    RecordingHost host;
    host.memos[1] = "abcdef";
    host.shortRead = 2;
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    std::vector<Value> args = {Value::memo(1)};
    // The size stays 6 while the read gives 2, so a module has to go by the count read and not by
    // the size it asked for first.
    EXPECT_EQ(lib->call("Describe", args).text, "M6/2:ab");
}

TEST(ExtLibrary, RaisedErrorsReachTheHostAndTheResultIsDiscarded) {
    RecordingHost host;
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    try {
        lib->call("fail");
        FAIL() << "no host error";
    } catch (const HostError& e) {
        // The module raises 77 and then 78 in the same call; the first one is what the caller
        // gets.
        EXPECT_EQ(e.code(), 77);
        EXPECT_STREQ(e.what(), "sample failure");
    }
    // A missing variable or memo is the host's own error.
    std::vector<Value> var = {Value::variable(99)};
    EXPECT_THROW(lib->call("Describe", var), HostError);
    std::vector<Value> memo = {Value::memo(99)};
    EXPECT_THROW(lib->call("Describe", memo), HostError);
    // The library is still usable after an error.
    EXPECT_EQ(lib->call("Count").integer, 1);
}

TEST(ExtLibrary, LoadsByWindowsPathThroughTheMapping) {
    TempDir root;
    fs::create_directories(root / "c" / "Korvex" / "Include");
    fs::copy_file(EXTLIB_SAMPLE_MODULE, root / "c" / "Korvex" / "Include" / "Sample.so");
    // Has to come before moduleFile and load, which take no mapper and so depend on the one set
    // here.
    os::setPaths(os::PathMapper(root.path()));

    // The directories and the file are in mixed case on disk, while the two requests are all lower
    // and all upper case. A name without extension and one ending in .DLL both lead to the .so
    // file.
    EXPECT_EQ(moduleFile("c:\\korvex\\include\\sample"),
              root / "c" / "Korvex" / "Include" / "Sample.so");
    EXPECT_EQ(moduleFile("C:\\KORVEX\\INCLUDE\\SAMPLE.DLL"),
              root / "c" / "Korvex" / "Include" / "Sample.so");
    RecordingHost host;
    auto lib = Library::load("c:\\korvex\\include\\sample", &host);
    EXPECT_EQ(lib->call("count").integer, 1);

    EXPECT_THROW(Library::load("c:\\korvex\\include\\missing", &host), LoadError);
    // A file that is not an extension library.
    korvex::testing::writeFile(root / "c" / "Korvex" / "Include" / "junk.so", "not a module");
    EXPECT_THROW(Library::load("c:\\korvex\\include\\junk", &host), LoadError);
}

// The dynamic loader maps one file once per process, so two loads of the same path could share the
// module's counter. Two copies on disk are two files, each with its own variables.
TEST(ExtLibrary, TwoLoadedCopiesKeepTheirOwnState) {
    TempDir dir;
    fs::copy_file(EXTLIB_SAMPLE_MODULE, dir / "one.so");
    fs::copy_file(EXTLIB_SAMPLE_MODULE, dir / "two.so");
    RecordingHost host;
    auto one = Library::loadFile(dir / "one.so", &host);
    auto two = Library::loadFile(dir / "two.so", &host);
    EXPECT_EQ(one->call("Count").integer, 1);
    EXPECT_EQ(one->call("Count").integer, 2);
    EXPECT_EQ(two->call("Count").integer, 1);
}

TEST(ExtLibrary, ReloadStartsWithFreshState) {
    RecordingHost host;
    {
        // The end of this scope destroys the library, and the module's variables must go with it.
        // A module still in memory would give 3 for the next Count instead of 1.
        auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
        lib->call("Count");
        lib->call("Count");
    }
    auto lib = Library::loadFile(EXTLIB_SAMPLE_MODULE, &host);
    EXPECT_EQ(lib->call("Count").integer, 1);
}

}  // namespace
}  // namespace korvex::extlib
