// A small extension library for the host-side tests: it records what the host
// passes and calls back into the host.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/extlib/extlib.h"

namespace {

// Belongs to the loaded image: it starts at 0 when the module is loaded afresh, which the reload
// and two-copies tests depend on.
int calls = 0;
std::string result;  // stays valid until the next call, as the interface asks

// The host gets a pointer and a length, so the terminating zero is not part of what is written.
void say(const KxHostApi* h, const char* text) {
    h->screen_write(h->ctx, text, std::strlen(text));
}

void onLoad(const KxHostApi* h) {
    say(h, "on_load;");
}
void onUnload(const KxHostApi* h) {
    say(h, "on_unload;");
}
void hello(const KxHostApi* h, const KxArgBlock*, KxValue*) {
    say(h, "HELLO;");
}
void bye(const KxHostApi* h, const KxArgBlock*, KxValue*) {
    say(h, "BYE;");
}

// Counts before storing, so the first call after a load returns 1.
void count(const KxHostApi*, const KxArgBlock*, KxValue* r) {
    r->kind = KX_INTEGER;
    r->width = 5;
    r->u.integer = ++calls;
}

// Hands out a pointer into the shared result string, not a copy. The string must therefore be
// complete before this runs and stay untouched until the host has taken the text.
void setText(KxValue* r) {
    r->kind = KX_CHARACTER;
    r->u.text.bytes = result.data();
    r->u.text.length = static_cast<uint32_t>(result.size());
}

// Appends one argument to the result as a kind letter and its value. Texts are built from pointer
// and length, so zero bytes inside them are kept.
void describeOne(const KxHostApi* h, const KxArg& a) {
    char buf[64];
    switch (a.kind) {
        case KX_CHARACTER:
            result += "C:" + std::string(a.u.text.bytes, a.u.text.length);
            break;
        case KX_INTEGER:
            std::snprintf(buf, sizeof buf, "I:%d", a.u.integer);
            result += buf;
            break;
        case KX_LOGICAL:
            result += a.u.logical ? "L:T" : "L:F";
            break;
        case KX_NUMBER:
            std::snprintf(buf, sizeof buf, "N:%g", a.u.number);
            result += buf;
            break;
        case KX_VARIABLE: {
            // The variable's value is fetched as another argument and described by a recursive
            // call, so a variable holding 42 gives V=I:42.
            KxArg v{};
            // A nonzero answer means the host has failed the call. The function just returns,
            // leaving a partial text that the host throws away with the error.
            if (h->load_variable(h->ctx, a.u.ref, &v) != 0)
                return;
            result += "V=";
            describeOne(h, v);
            break;
        }
        case KX_MEMO: {
            int32_t size = 0;
            if (h->memo_size(h->ctx, a.u.ref, &size) != 0)
                return;
            // The buffer is exactly as long as the size reported, and that length is also the
            // limit passed to memo_read. A size of zero or less gives an empty buffer.
            std::string bytes(size > 0 ? size : 0, '\0');
            int32_t n = h->memo_read(h->ctx, a.u.ref, bytes.data(), bytes.size());
            std::snprintf(buf, sizeof buf, "M%d/%d:", size, n);
            // Appends the bytes really read, not the whole buffer, whose rest is zeros: size 6
            // with 2 read gives "M6/2:ab". A negative count adds no bytes.
            result += buf + bytes.substr(0, n > 0 ? n : 0);
            break;
        }
        default:
            result += "?";
    }
}

void describe(const KxHostApi* h, const KxArgBlock* args, KxValue* r) {
    // The string outlives the call, so the previous text has to be cleared first, also when there
    // are no arguments.
    result.clear();
    for (uint32_t i = 0; i < args->count; ++i) {
        if (i)
            result += ",";
        describeOne(h, args->args[i]);
    }
    setText(r);
}

void fail(const KxHostApi* h, const KxArgBlock*, KxValue* r) {
    h->raise_error(h->ctx, 77, "sample failure");
    // raise_error returns to the module instead of leaving the function, so the code runs on and
    // can raise again; the host keeps the first error.
    h->raise_error(h->ctx, 78, "second failure is ignored");
    r->kind = KX_INTEGER;  // the host must discard this
    r->u.integer = 1;
}

// Each entry holds the name, parameter string, result kind, function and flags. Hello and Bye
// carry the load and unload flags, so the host runs them without a call by name.
const KxFunction functions[] = {
    {"Hello", "", KX_NONE, &hello, KX_FN_ON_LOAD},  {"Count", "", KX_INTEGER, &count, 0},
    {"Describe", ".C", KX_CHARACTER, &describe, 0}, {"Fail", "", KX_NONE, &fail, 0},
    {"Bye", "", KX_NONE, &bye, KX_FN_ON_UNLOAD},
};

const KxLibraryInfo info = {KX_ABI_VERSION, "sample",
                            functions,      sizeof functions / sizeof functions[0],
                            &onLoad,        &onUnload};

}  // namespace

// C linkage keeps the symbol name plain so that it can be looked up by text. The structure is
// static and stays valid for as long as the module is loaded.
extern "C" KX_EXPORT const KxLibraryInfo* kx_library_info(void) {
    return &info;
}
