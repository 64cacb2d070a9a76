/*
 * Loads a module with dlopen, checks its interface version and calls its functions through C
 * argument blocks. Each Library owns a Bridge, whose address travels as ctx in the host API, so a
 * callback from the module finds its way back to the host services. An error raised by the module
 * is only noted in the Bridge; call(), loadFile() and release() test for it once the module has
 * returned, and throw HostError then. Bridge::begin() therefore has to run before each entry into
 * the module. Pointers into the module are valid until dlclose, after which info_ is null and
 * lookups find nothing.
 */
#include "platform/extlib/library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <optional>

#include "platform/os/case_fold.h"
#include "platform/os/paths.h"

namespace korvex::extlib {

namespace {

// One shared object serves the libraries loaded without services of their own; being static, it
// outlasts an ordinary Library that keeps a pointer to it.
HostServices& defaultServices() {
    static HostServices services;
    return services;
}

}  // namespace

Value Value::character(std::string_view bytes) {
    Value v;
    v.kind = Kind::Character;
    v.text = std::string(bytes);
    return v;
}
Value Value::integerValue(std::int32_t i) {
    Value v;
    v.kind = Kind::Integer;
    v.integer = i;
    return v;
}
Value Value::logical(bool b) {
    Value v;
    v.kind = Kind::Logical;
    v.integer = b ? 1 : 0;
    return v;
}
Value Value::numberValue(double d) {
    Value v;
    v.kind = Kind::Number;
    v.number = d;
    return v;
}
Value Value::variable(std::uint32_t ref) {
    Value v;
    v.kind = Kind::Variable;
    v.ref = ref;
    return v;
}
Value Value::memo(std::uint32_t ref) {
    Value v;
    v.kind = Kind::Memo;
    v.ref = ref;
    return v;
}

void HostServices::screenWrite(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}
std::optional<std::int32_t> HostServices::memoSize(std::uint32_t) {
    return std::nullopt;
}
std::int32_t HostServices::memoRead(std::uint32_t, char*, std::uint32_t) {
    return 0;
}
std::optional<Value> HostServices::loadVariable(std::uint32_t) {
    return std::nullopt;
}

// The C services handed to the library, bound to one Library object.
struct Library::Bridge {
    // Not owned. Services given to load() must live until the Library is released, because unload
    // hooks can still call them.
    HostServices* services = nullptr;
    KxHostApi api{};
    bool raised = false;
    int code = 0;
    std::string text;
    // Variable texts loaded during the current call; they must outlive it.
    std::deque<std::string> loaded;

    // Drops the error and the variable texts of the previous entry. Without this a stale raised
    // flag would make the next good call throw.
    void begin() {
        raised = false;
        code = 0;
        text.clear();
        loaded.clear();
    }
    // Keeps the first error and ignores later ones, so the root cause is what gets reported.
    // Nothing is thrown here: the module's function runs on until it returns by itself, and the
    // host throws afterwards.
    void raise(int c, std::string t) {
        if (raised)
            return;
        raised = true;
        code = c;
        text = std::move(t);
    }

    static Bridge& of(void* ctx) { return *static_cast<Bridge*>(ctx); }

    static void raiseError(void* ctx, std::int32_t code, const char* text) {
        of(ctx).raise(code, text ? text : "");
    }
    static void screenWrite(void* ctx, const char* bytes, std::uint32_t length) {
        if (bytes && length)
            of(ctx).services->screenWrite(std::string_view(bytes, length));
    }
    static std::int32_t memoSize(void* ctx, std::uint32_t ref, std::int32_t* size) {
        auto& b = of(ctx);
        auto s = b.services->memoSize(ref);
        // For a missing memo the module gets -1 and *size stays unwritten; the raised error turns
        // into a HostError even if the module ignores the -1.
        if (!s) {
            b.raise(1, "Memo not found");
            return -1;
        }
        *size = *s;
        return 0;
    }
    static std::int32_t memoRead(void* ctx, std::uint32_t ref, char* dest, std::uint32_t count) {
        return of(ctx).services->memoRead(ref, dest, count);
    }
    static std::int32_t loadVariable(void* ctx, std::uint32_t ref, KxArg* out) {
        auto& b = of(ctx);
        auto v = b.services->loadVariable(ref);
        if (!v) {
            b.raise(12, "Variable not found");
            return -1;
        }
        *out = KxArg{};
        switch (v->kind) {
            case Value::Kind::Character: {
                // A deque leaves its existing strings in place on push_back, so bytes handed out
                // for one variable stay valid when the same call loads another. A vector could
                // move them, and short strings kept inside the object would change address.
                b.loaded.push_back(v->text);
                out->kind = KX_CHARACTER;
                out->u.text.bytes = b.loaded.back().data();
                out->u.text.length = static_cast<std::uint32_t>(b.loaded.back().size());
                break;
            }
            case Value::Kind::Integer:
                out->kind = KX_INTEGER;
                out->u.integer = v->integer;
                break;
            case Value::Kind::Logical:
                out->kind = KX_LOGICAL;
                out->u.logical = v->integer;
                break;
            case Value::Kind::Number:
                out->kind = KX_NUMBER;
                out->u.number = v->number;
                break;
            // A variable whose value is itself a Variable or Memo reference is not followed; the
            // module receives KX_NONE and the call still succeeds.
            default:
                out->kind = KX_NONE;
                break;
        }
        return 0;
    }
};

std::filesystem::path moduleFile(std::string_view windowsPath) {
    std::string p(windowsPath);
    // The dot counts as an extension only after the first character of the last component. In
    // "c:\v1.2\epson" the name starts at 8 and the dot is at 5, so ".so" is appended;
    // "c:\lib\epson.dll" becomes "c:\lib\epson.so"; a name such as ".x" becomes ".x.so".
    std::size_t lastSep = p.find_last_of("\\:");
    std::size_t nameStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    std::size_t dot = p.rfind('.');
    if (dot != std::string::npos && dot > nameStart) {
        if (!os::equalNoCaseAscii(std::string_view(p).substr(dot), ".so"))
            p = p.substr(0, dot) + ".so";
    } else {
        p += ".so";
    }
    try {
        return os::paths().map(p);
    } catch (const os::PathError& e) {
        // Mapping failures become LoadError, so a caller has one type to catch for a library that
        // cannot be loaded.
        throw LoadError("Cannot map library path \"" + std::string(windowsPath) +
                        "\": " + e.what());
    }
}

std::unique_ptr<Library> Library::load(std::string_view windowsPath, HostServices* services) {
    return loadFile(moduleFile(windowsPath), services);
}

std::unique_ptr<Library> Library::loadFile(const std::filesystem::path& file,
                                           HostServices* services) {
    // The constructor is private, which keeps std::make_unique from reaching it.
    std::unique_ptr<Library> lib(new Library());
    lib->bridge_ = std::make_unique<Bridge>();
    Bridge& b = *lib->bridge_;
    b.services = services ? services : &defaultServices();
    b.api.abi = KX_ABI_VERSION;
    b.api.ctx = &b;
    b.api.raise_error = &Bridge::raiseError;
    b.api.screen_write = &Bridge::screenWrite;
    b.api.memo_size = &Bridge::memoSize;
    b.api.memo_read = &Bridge::memoRead;
    b.api.load_variable = &Bridge::loadVariable;

    // RTLD_LOCAL: a library's symbols never serve another library loaded later.
    lib->handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's function symbols during dlopen, so a missing one is reported
    // here and not in the middle of a later call.
    if (!lib->handle_) {
        const char* err = ::dlerror();
        throw LoadError("Cannot load library " + file.string() + ": " + (err ? err : "?"));
    }
    auto infoFn = reinterpret_cast<KxLibraryInfoFn>(::dlsym(lib->handle_, KX_LIBRARY_INFO_SYMBOL));
    const KxLibraryInfo* info = infoFn ? infoFn() : nullptr;
    if (!info || info->abi != KX_ABI_VERSION || (info->function_count && !info->functions)) {
        ::dlclose(lib->handle_);
        // Cleared before the throw because the destructor calls release(), which would otherwise
        // run hooks through the still null info_ and close the handle twice.
        lib->handle_ = nullptr;
        throw LoadError("Not an extension library (or another interface version): " +
                        file.string());
    }
    lib->info_ = info;
    // Copied into a string of our own, so name() still works after the module is unloaded. A
    // module without a name takes the file's stem: "epsonlink.so" gives "epsonlink".
    lib->name_ = info->name ? info->name : file.stem().string();

    b.begin();
    // The module-wide hook runs before the functions flagged KX_FN_ON_LOAD, and an error in it
    // skips them. release() goes the other way round: flagged functions first, then on_unload.
    if (info->on_load)
        info->on_load(&b.api);
    if (!b.raised)
        lib->runHooks(KX_FN_ON_LOAD);
    if (b.raised) {
        // The error is copied before release(), whose begin() clears the code and text in the
        // Bridge. The unload hooks run here too, even though loading did not finish.
        HostError err(b.code, b.text);
        lib->release();
        throw err;
    }
    return lib;
}

Library::~Library() {
    try {
        release();
    } catch (...) {
        // A destructor cannot report; call release() to see a hook's error.
    }
}

// Runs the flagged functions in registration order with no arguments, ignores their results and
// stops at the first raised error. Needs a non-null info_.
void Library::runHooks(std::uint32_t flag) {
    for (std::uint32_t i = 0; i < info_->function_count && !bridge_->raised; ++i) {
        const KxFunction& f = info_->functions[i];
        if ((f.flags & flag) && f.entry) {
            KxArgBlock none{0, nullptr};
            KxValue ignored{};
            f.entry(&bridge_->api, &none, &ignored);
        }
    }
}

// A null handle_ makes this a no-op, so calling it twice, or destroying the Library after it, is
// harmless. An error in a flagged function skips the remaining ones, but on_unload still runs and
// the module is still closed.
void Library::release() {
    if (!handle_)
        return;
    bridge_->begin();
    runHooks(KX_FN_ON_UNLOAD);
    if (info_->on_unload)
        info_->on_unload(&bridge_->api);
    bool raised = bridge_->raised;
    // The throw waits until handle_ and info_ are null, so the Library is already in its released
    // state when the exception reaches the caller.
    HostError err(bridge_->code, bridge_->text);
    ::dlclose(handle_);
    handle_ = nullptr;
    info_ = nullptr;
    if (raised)
        throw err;
}

// The first match wins if a name is registered twice, and entries without a name are passed over.
// The pointer refers to the module's own table and must not be kept beyond release().
const KxFunction* Library::find(std::string_view name) const {
    if (!info_)
        return nullptr;
    for (std::uint32_t i = 0; i < info_->function_count; ++i) {
        const KxFunction& f = info_->functions[i];
        if (f.name && os::equalNoCaseAscii(f.name, name))
            return &f;
    }
    return nullptr;
}

std::vector<std::string> Library::functionNames() const {
    std::vector<std::string> names;
    if (info_)
        for (std::uint32_t i = 0; i < info_->function_count; ++i)
            if (info_->functions[i].name)
                names.emplace_back(info_->functions[i].name);
    return names;
}

bool Library::has(std::string_view name) const {
    return find(name) != nullptr;
}

// Also gives "" for a function registered without parameter kinds, and after release().
std::string Library::params(std::string_view name) const {
    const KxFunction* f = find(name);
    return f && f->params ? f->params : "";
}

Value Library::call(std::string_view name, std::span<const Value> args) {
    const KxFunction* f = find(name);
    // A function registered without an entry point is reported like an unknown one.
    if (!f || !f->entry)
        throw NoSuchFunction("No function " + std::string(name) + " in library " + name_);

    std::vector<KxArg> block(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Value& v = args[i];
        KxArg& a = block[i];
        switch (v.kind) {
            case Value::Kind::Character:
                a.kind = KX_CHARACTER;
                // Texts are passed by pointer without a copy, so args must stay alive and
                // unchanged until the entry returns.
                a.u.text.bytes = v.text.data();
                a.u.text.length = static_cast<std::uint32_t>(v.text.size());
                break;
            case Value::Kind::Integer:
                a.kind = KX_INTEGER;
                a.u.integer = v.integer;
                break;
            case Value::Kind::Logical:
                a.kind = KX_LOGICAL;
                a.u.logical = v.integer;
                break;
            case Value::Kind::Number:
                a.kind = KX_NUMBER;
                a.u.number = v.number;
                break;
            case Value::Kind::Variable:
                a.kind = KX_VARIABLE;
                a.u.ref = v.ref;
                break;
            case Value::Kind::Memo:
                a.kind = KX_MEMO;
                a.u.ref = v.ref;
                break;
            case Value::Kind::None:
                a.kind = KX_NONE;
                break;
        }
    }
    KxArgBlock argBlock{static_cast<std::uint32_t>(block.size()), block.data()};
    KxValue result{};
    bridge_->begin();
    f->entry(&bridge_->api, &argBlock, &result);
    // A raised error wins over whatever the function put in result, which is dropped.
    if (bridge_->raised)
        throw HostError(bridge_->code, bridge_->text);

    Value out;
    out.width = result.width;
    switch (result.kind) {
        case KX_CHARACTER:
            out.kind = Value::Kind::Character;
            // The bytes are copied at once, so the returned Value does not depend on the module's
            // buffer. A null pointer still gives a Character value, with empty text.
            if (result.u.text.bytes)
                out.text.assign(result.u.text.bytes, result.u.text.length);
            break;
        case KX_INTEGER:
            out.kind = Value::Kind::Integer;
            out.integer = result.u.integer;
            break;
        case KX_LOGICAL:
            out.kind = Value::Kind::Logical;
            // Nonzero logicals become 1, which keeps the 0/1 rule of Value::integer: a module's -1
            // reads as 1.
            out.integer = result.u.logical ? 1 : 0;
            break;
        case KX_NUMBER:
            out.kind = Value::Kind::Number;
            out.number = result.u.number;
            break;
        default:
            out.kind = Value::Kind::None;
            break;
    }
    return out;
}

}  // namespace korvex::extlib
