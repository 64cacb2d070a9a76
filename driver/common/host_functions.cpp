/*
 * Offers one driver to a host program as a table of callable functions. libraryInfo stores the
 * module's definition and builds the table; onLoad then makes the Driver. A host call enters
 * through guarded, which wraps the arguments in a HostCall, passes the body the shared Driver and
 * turns exceptions into host errors; the bodies read text arguments through FetchCharParam and
 * fill in the result. Definition, driver, table and read buffer live in one static ModuleState,
 * and libraryInfo must run before anything that reaches moduleDriver, which dereferences the
 * definition.
 */
#include "driver/common/host_functions.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace korvex::driver {

// The bounds test for the argument accessors: integer and isCharacterLike ask here first, so an
// index out of range reads no argument.
int HostCall::kind(int i) const {
    if (!args_ || i < 0 || i >= count() || !args_->args)
        return KX_NONE;
    return args_->args[i].kind;
}

std::int32_t HostCall::integer(int i) const {
    // A wrong kind also gives 0, so a caller that must tell it from a real 0 checks kind first.
    return kind(i) == KX_INTEGER ? args_->args[i].u.integer : 0;
}

bool HostCall::isCharacterLike(int i) const {
    int k = kind(i);
    return k == KX_CHARACTER || k == KX_VARIABLE || k == KX_MEMO;
}

void HostCall::raise(int code, const char* text) {
    // Only the first error of a call reaches the host; a later one, such as from a handler in
    // guarded, is dropped.
    if (raised_)
        return;
    // Set even when the host offers no raise_error, so that the bodies still see the failure and
    // stop.
    raised_ = true;
    if (host_ && host_->raise_error)
        host_->raise_error(host_->ctx, code, text);
}

void HostCall::screenWrite(const char* text) {
    if (host_ && host_->screen_write && text)
        host_->screen_write(host_->ctx, text, static_cast<std::uint32_t>(std::strlen(text)));
}

// Ends in one of three ways: a text, none with a host error raised, or none without one when the
// value is not a character value. Callers test raised() first, then the optional.
std::optional<std::string> FetchCharParam(HostCall& call, int index) {
    const KxHostApi* host = call.host();
    switch (call.kind(index)) {
        case KX_CHARACTER: {
            const KxText& t = call.args()->args[index].u.text;
            if (!t.bytes)
                return std::string();
            // Copied by length, because the host's text is not assumed to end in a NUL. A NUL
            // inside it is kept here but ends the text for callers that use c_str().
            return std::string(t.bytes, t.length);
        }
        case KX_MEMO: {
            std::uint32_t ref = call.args()->args[index].u.ref;
            std::int32_t size = 0;
            if (!host || !host->memo_size || host->memo_size(host->ctx, ref, &size) != 0) {
                // The host raised its own error for a memo it cannot find.
                call.raise(0, "Memo not found");
                return std::nullopt;
            }
            if (size < 0) {
                call.raise(0, "Invalid memo size\n");
                return std::nullopt;
            }
            // Checked before the allocation, so a size from the host never reserves more than the
            // limit: 32767 passes, 32768 is refused.
            if (size > kMaxMemoArgument) {
                call.raise(0, "Memo is too large for FPATH function--32K limit");
                return std::nullopt;
            }
            std::string bytes(static_cast<std::size_t>(size), '\0');
            // An empty memo skips the read and gives an empty text, not an error.
            std::int32_t got = size ? host->memo_read(host->ctx, ref, bytes.data(),
                                                      static_cast<std::uint32_t>(size))
                                    : 0;
            // A short read counts as a failure; otherwise the tail of the text would be the zeros
            // it was filled with.
            if (got != size) {
                call.raise(0, "Error reading memo field\n");
                return std::nullopt;
            }
            return bytes;
        }
        case KX_VARIABLE: {
            std::uint32_t ref = call.args()->args[index].u.ref;
            KxArg value{};
            if (!host || !host->load_variable || host->load_variable(host->ctx, ref, &value) != 0) {
                call.raise(0, "Variable not found");
                return std::nullopt;
            }
            // No host error here: the variable exists but holds another kind, and the caller
            // decides what that means.
            if (value.kind != KX_CHARACTER)
                return std::nullopt;
            if (!value.u.text.bytes)
                return std::string();
            return std::string(value.u.text.bytes, value.u.text.length);
        }
        default:
            return std::nullopt;
    }
}

namespace hooks {
void nothing(Driver&, HostCall&) {}
void unloadMessage(Driver&, HostCall& call) {
    call.screenWrite("\nDescarga del driver fiscal finalizada...\n");
}
}  // namespace hooks

namespace {

// This module's own state. The framework is linked into each module with
// hidden symbols, so every loaded library has one of these of its own.
struct ModuleState {
    // Null until libraryInfo sets it, and never changed afterwards.
    const ModuleDefinition* definition = nullptr;
    std::unique_ptr<Driver> driver;
    // info points into this vector's storage, so nothing may be added once info is filled.
    std::vector<KxFunction> functions;
    KxLibraryInfo info{};
    char readResult[65] = {};  // FP_READ: 64 characters and the NUL
};

ModuleState& module() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialized.
    static ModuleState state;
    return state;
}

void setInteger(KxValue* r, std::int32_t v, int width = 5) {
    r->kind = KX_INTEGER;
    r->width = width;
    r->u.integer = v;
}

void setLogical(KxValue* r, bool v) {
    r->kind = KX_LOGICAL;
    r->width = 0;
    r->u.logical = v ? 1 : 0;
}

void setText(KxValue* r, const char* text) {
    r->kind = KX_CHARACTER;
    r->width = 0;
    // Stores the pointer, not a copy: the text must outlive the host function, so callers pass a
    // literal or the module's own buffer.
    r->u.text.bytes = text;
    r->u.text.length = static_cast<std::uint32_t>(std::strlen(text));
}

// Runs a host function body; nothing thrown crosses into the host.
template <typename Body>
void guarded(const KxHostApi* host, const KxArgBlock* args, KxValue* result, Body body) {
    // Declared outside the try block so that the handlers can still raise an error through it.
    HostCall call(host, args);
    try {
        // moduleDriver stays inside the try block because it may have to construct the Driver,
        // which can throw.
        body(moduleDriver(), call, result);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first to keep its own
        // error code.
        call.raise(KX_ERROR_NO_MEMORY, "Insufficient memory");
    } catch (const std::exception& e) {
        call.raise(0, e.what());
    } catch (...) {
        call.raise(0, "Internal error in the driver library");
    }
}

void fpOpen(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        if (call.count() != 2 || !call.isCharacterLike(0) || call.kind(1) != KX_INTEGER)
            return setInteger(r, -1);
        auto name = FetchCharParam(call, 0);
        // After a host error the result is left untouched. A missing name without an error gives
        // -1 below instead.
        if (call.raised())
            return;
        int handle = name ? d.serial().openSerialPort(name->c_str(), call.integer(1)) : -1;
        setInteger(r, handle);
    });
}

void fpClose(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        if (call.count() > 1 || (call.count() == 1 && call.kind(0) != KX_INTEGER))
            return setInteger(r, -1);
        // Without an argument the current port is closed; with one, the port of that handle.
        int handle = call.count() == 1 ? call.integer(0) : d.serial().currentPort();
        setInteger(r, d.serial().closeSerialPort(handle));
    });
}

void fpWrite(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        if (call.count() != 1 || !call.isCharacterLike(0))
            return setInteger(r, -1);
        auto text = FetchCharParam(call, 0);
        if (call.raised())
            return;
        // A variable that holds no character value reaches ProcessCommand as a null pointer, not
        // as an empty command.
        setInteger(r, d.ProcessCommand(text ? text->c_str() : nullptr));
    });
}

void statusWord(HostCall& call, KxValue* r, std::uint16_t word) {
    // A bit position is an integer 1 to 16; any other argument asks for the word.
    if (call.count() == 1 && call.kind(0) == KX_INTEGER) {
        int n = call.integer(0);
        // Position 1 is the lowest bit: for the word 0x0005, positions 1 and 3 are true and 2 is
        // false. The range test comes first, so 0 or 17 gives false without a shift.
        return setLogical(r, n >= 1 && n <= 16 && ((word >> (n - 1)) & 1u));
    }
    setInteger(r, word, 6);
}

void fpError1(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        statusWord(call, r, d.reply().printerStatus());
    });
}

void fpError2(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        statusWord(call, r, d.reply().fiscalStatus());
    });
}

void fpRead(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        // The result points into this buffer, which outlives the call; the next successful FP_READ
        // overwrites it.
        char* out = module().readResult;
        if (call.count() != 1 || call.kind(0) != KX_INTEGER)
            return setText(r, "No data");
        auto n = static_cast<std::uint16_t>(call.integer(0));
        if (d.reply().GetResultField(n, out, sizeof module().readResult) != 0)
            return setText(r, "No data");
        setText(r, out);
    });
}

void fpTrace(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        if (call.count() != 1 || call.kind(0) != KX_INTEGER)
            return setInteger(r, -1);
        d.log().trace(call.integer(0));
        setInteger(r, 0);
    });
}

void fpSetLog(const KxHostApi* h, const KxArgBlock* a, KxValue* r) {
    guarded(h, a, r, [](Driver& d, HostCall& call, KxValue* r) {
        if (call.count() != 1 || !call.isCharacterLike(0))
            return setInteger(r, -1);
        auto path = FetchCharParam(call, 0);
        if (call.raised())
            return;
        // A path past the log path's storage is refused, not cut to another file.
        setInteger(r, d.log().setLogFile(path ? path->c_str() : nullptr) ? 0 : -1);
    });
}

void runHook(const KxHostApi* h, Hook hook) {
    // Hooks get no argument block, so count() is 0 and every kind() is KX_NONE.
    HostCall call(h, nullptr);
    try {
        if (hook)
            hook(moduleDriver(), call);
    } catch (const std::bad_alloc&) {
        call.raise(KX_ERROR_NO_MEMORY, "Insufficient memory");
    } catch (...) {
        call.raise(0, "Internal error in the driver library");
    }
}

void loadHook(const KxHostApi* h, const KxArgBlock*, KxValue*) {
    // The definition is set by then, since libraryInfo is what registers this function.
    runHook(h, module().definition->loadHook);
}

void unloadHook(const KxHostApi* h, const KxArgBlock*, KxValue*) {
    runHook(h, module().definition->unloadHook);
}

void onLoad(const KxHostApi* h) {
    HostCall call(h, nullptr);
    try {
        const ModuleDefinition& def = *module().definition;
        // The new Driver is complete before it replaces the pointer. If construction throws, the
        // pointer stays as it was and moduleDriver tries again on the next use if it is null.
        module().driver = std::make_unique<Driver>(*def.traits, def.table, def.exchange);
    } catch (...) {
        call.raise(KX_ERROR_NO_MEMORY, "Insufficient memory");
    }
}

void onUnload(const KxHostApi*) {
    // Every port this library opened is closed here, also those it lost track of.
    module().driver.reset();
}

}  // namespace

// Can throw while constructing, so callers here run it inside a try block. After onUnload has
// reset the pointer, another call would build a new Driver.
Driver& moduleDriver() {
    ModuleState& m = module();
    if (!m.driver) {
        const ModuleDefinition& def = *m.definition;
        m.driver = std::make_unique<Driver>(*def.traits, def.table, def.exchange);
    }
    return *m.driver;
}

const KxLibraryInfo* libraryInfo(const ModuleDefinition& definition) {
    ModuleState& m = module();
    // Later calls return the first registration and ignore their argument. The definition is kept
    // by address, so it must live as long as the module.
    if (m.definition)
        return &m.info;
    m.definition = &definition;
    m.functions = {
        {"FP_OPEN", "CI", KX_INTEGER, &fpOpen, 0},
        {"FP_CLOSE", ".I", KX_INTEGER, &fpClose, 0},
        {"FP_WRITE", "C", KX_INTEGER, &fpWrite, 0},
        {"FP_ERROR1", ".I", KX_INTEGER, &fpError1, 0},
        {"FP_ERROR2", ".I", KX_INTEGER, &fpError2, 0},
        {"FP_READ", "I", KX_CHARACTER, &fpRead, 0},
        {"FP_TRACE", "I", KX_INTEGER, &fpTrace, 0},
        {"FP_SETLOG", "C", KX_INTEGER, &fpSetLog, 0},
    };
    if (definition.loadHookName)
        m.functions.push_back({definition.loadHookName, "", KX_NONE, &loadHook, KX_FN_ON_LOAD});
    if (definition.unloadHookName)
        m.functions.push_back(
            {definition.unloadHookName, "", KX_NONE, &unloadHook, KX_FN_ON_UNLOAD});
    // Filled after the last push_back, because growing the vector can move its storage and would
    // leave data() stale.
    m.info = KxLibraryInfo{KX_ABI_VERSION,
                           definition.traits->name,
                           m.functions.data(),
                           static_cast<std::uint32_t>(m.functions.size()),
                           &onLoad,
                           &onUnload};
    return &m.info;
}

}  // namespace korvex::driver
