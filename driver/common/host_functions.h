#pragma once
// The host functions of a driver library (FP_OPEN .. FP_SETLOG) and how a
// library module is put together from the framework:
//
//   static const CommandEntry kTable[] = {{"@ESTADO", &estado}, ..., {nullptr, nullptr}};
//   static const ModuleDefinition kModule{&epsonTraits(), kTable, &epsonExchange,
//                                         "SWATCHI", &hooks::nothing, nullptr, nullptr};
//   KORVEX_DRIVER_MODULE(kModule)
//
// The module then exports kx_library_info alone; its one Driver is made when
// the host loads it and destroyed (every port closed) when the host releases it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "driver/common/driver.h"
#include "platform/extlib/extlib.h"

namespace korvex::driver {

// One call from the host: its argument block and the host's services.
class HostCall {
  public:
    HostCall(const KxHostApi* host, const KxArgBlock* args) : host_(host), args_(args) {}

    int count() const { return args_ ? static_cast<int>(args_->count) : 0; }
    int kind(int i) const;  // KX_NONE past the end
    std::int32_t integer(int i) const;
    // A character argument: a value or a reference (variable or memo field).
    bool isCharacterLike(int i) const;

    // Raises a host error; the host function must return at once.
    void raise(int code, const char* text);
    bool raised() const { return raised_; }
    void screenWrite(const char* text);

    const KxHostApi* host() const { return host_; }
    const KxArgBlock* args() const { return args_; }

  private:
    const KxHostApi* host_;
    const KxArgBlock* args_;
    bool raised_ = false;
};

// The argument at `index` as a NUL-terminated text of its own, or none (not a
// character value, or a host error was raised: check call.raised()).
std::optional<std::string> FetchCharParam(HostCall& call, int index);

inline constexpr std::int32_t kMaxMemoArgument = 32767;

using Hook = void (*)(Driver& driver, HostCall& call);

namespace hooks {
void nothing(Driver& driver, HostCall& call);
// "\nDescarga del driver fiscal finalizada...\n" on the host's screen.
void unloadMessage(Driver& driver, HostCall& call);
}  // namespace hooks

struct ModuleDefinition {
    const Traits* traits;
    std::span<const CommandEntry> table;
    ExchangeFn exchange;
    // The registered hooks ("SWATCHI" on load, "SWATCHT" on release); either may be null.
    const char* loadHookName;
    Hook loadHook;
    const char* unloadHookName;
    Hook unloadHook;
};

// The registration of a module: the eight host functions in their order, then
// its hooks. Called from the module's kx_library_info.
const KxLibraryInfo* libraryInfo(const ModuleDefinition& definition);

// The Driver of this module (made on first use when the host did not run the
// set-up hook). Only valid inside a module built with KORVEX_DRIVER_MODULE.
Driver& moduleDriver();

}  // namespace korvex::driver

#define KORVEX_DRIVER_MODULE(definition)                              \
    extern "C" KX_EXPORT const KxLibraryInfo* kx_library_info(void) { \
        return ::korvex::driver::libraryInfo(definition);             \
    }
