#pragma once
// Host side of the extension-library interface (platform/extlib/extlib.h):
// loads a library module, runs its hooks, calls its functions by name with
// argument blocks, and releases it.
//
// Module files: a library named by the Windows-style path
// "c:\korvex\include\epsonlink" is the file "epsonlink.so" in the folder that
// "c:\korvex\include" maps to (korvex::os::paths()). A last component with an
// extension of its own ("epsonlink.dll") has it replaced by ".so". The file
// name is matched without regard to case, like every mapped component.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extlib/extlib.h"

namespace korvex::extlib {

// The library could not be loaded or is not an extension library.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A function name the library does not register.
class NoSuchFunction : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A host error raised by the library during a call or a hook.
class HostError : public std::runtime_error {
  public:
    HostError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// A value passed to or returned by a library function.
struct Value {
    enum class Kind { None, Character, Integer, Logical, Number, Variable, Memo };
    Kind kind = Kind::None;
    std::string text;          // Character
    std::int32_t integer = 0;  // Integer; Logical as 0/1
    double number = 0.0;
    std::uint32_t ref = 0;  // Variable, Memo: the host's reference number
    int width = 0;          // display width of a numeric result

    static Value character(std::string_view bytes);
    static Value integerValue(std::int32_t v);
    static Value logical(bool v);
    static Value numberValue(double v);
    static Value variable(std::uint32_t ref);
    static Value memo(std::uint32_t ref);
    bool isTrue() const { return kind == Kind::Logical && integer != 0; }
};

// What the host offers a library beyond the call itself: screen output,
// memo fields and variables. The defaults write the screen to stdout and
// know no memos or variables (a reference then raises a host error).
class HostServices {
  public:
    virtual ~HostServices() = default;
    virtual void screenWrite(std::string_view bytes);
    // Size of a memo; nullopt when there is no such memo (a host error).
    virtual std::optional<std::int32_t> memoSize(std::uint32_t ref);
    // Reads up to `count` bytes of the memo into `dest`; the number read.
    virtual std::int32_t memoRead(std::uint32_t ref, char* dest, std::uint32_t count);
    // The variable's value (Character, Integer, Logical or Number); nullopt
    // when there is no such variable (a host error).
    virtual std::optional<Value> loadVariable(std::uint32_t ref);
};

// Maps a Windows-style library path to its module file (see above).
std::filesystem::path moduleFile(std::string_view windowsPath);

class Library {
  public:
    // Loads by Windows-style path through the path mapping.
    static std::unique_ptr<Library> load(std::string_view windowsPath,
                                         HostServices* services = nullptr);
    // Loads a module file by local path.
    static std::unique_ptr<Library> loadFile(const std::filesystem::path& file,
                                             HostServices* services = nullptr);

    ~Library();  // releases the library when release() was not called
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Runs the unload hooks and unloads the module. A host error raised by a
    // hook is thrown after the module is unloaded all the same.
    void release();

    const std::string& name() const { return name_; }
    // Registered functions in registration order.
    std::vector<std::string> functionNames() const;
    bool has(std::string_view name) const;
    // The registered parameter kinds ("C.I"), or "" for an unknown name.
    std::string params(std::string_view name) const;

    // Calls a function by name (without regard to case). Throws NoSuchFunction,
    // or HostError when the library raised one.
    Value call(std::string_view name, std::span<const Value> args = {});

  private:
    Library() = default;
    const KxFunction* find(std::string_view name) const;
    void runHooks(std::uint32_t flag);

    struct Bridge;
    void* handle_ = nullptr;
    const KxLibraryInfo* info_ = nullptr;
    std::string name_;
    std::unique_ptr<Bridge> bridge_;
};

}  // namespace korvex::extlib
