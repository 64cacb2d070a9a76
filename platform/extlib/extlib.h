/*
 * Extension-library interface: the one contract between a host program and a
 * library it loads at run time (the fiscal-printer drivers). Plain C, so that
 * either side may be built by any compiler; both sides include this header.
 *
 * A library exports one function, KX_LIBRARY_INFO_SYMBOL ("kx_library_info"),
 * that returns a description of the library: its host functions in their
 * registration order, and its set-up and tear-down hooks.
 *
 * Life of a loaded library, as the host runs it:
 *   1. load the module file (RTLD_NOW | RTLD_LOCAL), resolve kx_library_info,
 *      check `abi`;
 *   2. call `on_load` (when set), then every function flagged KX_FN_ON_LOAD,
 *      in registration order, with an empty argument block;
 *   3. call functions by name (compared without regard to case) with an
 *      argument block; one call at a time, from one thread;
 *   4. on release: every function flagged KX_FN_ON_UNLOAD in registration
 *      order, then `on_unload` (when set), then unload the module file.
 *
 * Ownership: everything a KxArg or KxValue points at stays owned by the side
 * that filled it. Argument bytes are valid until the function returns; result
 * bytes (KX_CHARACTER) are valid until the next call into the library, and the
 * host copies them at once.
 *
 * Host errors: a function that calls `raise_error` must return at once without
 * setting a result; the host then discards the result and reports the error
 * to its own error handling. Only the first raised error of a call counts.
 */
#ifndef KORVEX_PLATFORM_EXTLIB_EXTLIB_H
#define KORVEX_PLATFORM_EXTLIB_EXTLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KX_ABI_VERSION 1u
#define KX_LIBRARY_INFO_SYMBOL "kx_library_info"

#if defined(__GNUC__)
#define KX_EXPORT __attribute__((visibility("default")))
#else
#define KX_EXPORT
#endif

/* Kinds of argument and result values. */
enum KxKind {
    KX_NONE = 0,      /* no value (a result that was not set) */
    KX_CHARACTER = 1, /* bytes with an explicit length; may hold any byte, NUL included */
    KX_INTEGER = 2,   /* signed 32-bit */
    KX_LOGICAL = 3,   /* 0 false, anything else true */
    KX_NUMBER = 4,    /* double */
    KX_VARIABLE = 5,  /* argument only: a reference to a host variable (`ref`) */
    KX_MEMO = 6       /* argument only: a reference to a memo field of an open table (`ref`) */
};

typedef struct KxText {
    const char* bytes;
    uint32_t length;
} KxText;

/* One argument, or one value loaded from a host variable. */
typedef struct KxArg {
    int32_t kind; /* enum KxKind */
    union {
        KxText text;     /* KX_CHARACTER */
        int32_t integer; /* KX_INTEGER */
        int32_t logical; /* KX_LOGICAL */
        double number;   /* KX_NUMBER */
        uint32_t ref;    /* KX_VARIABLE, KX_MEMO: the host's own reference number */
    } u;
} KxArg;

typedef struct KxArgBlock {
    uint32_t count;
    const KxArg* args; /* `count` entries */
} KxArgBlock;

/* A function result. `width` is the display width of a number (0: the host's default). */
typedef struct KxValue {
    int32_t kind; /* KX_NONE, KX_CHARACTER, KX_INTEGER, KX_LOGICAL or KX_NUMBER */
    int32_t width;
    union {
        KxText text;
        int32_t integer;
        int32_t logical;
        double number;
    } u;
} KxValue;

/* Services the host offers to the library during a call or a hook. */
typedef struct KxHostApi {
    uint32_t abi; /* KX_ABI_VERSION */
    void* ctx;    /* the host's own; pass it back to every service */

    /* Raises a host error: `code` is the host's error number, `text` its message
       (NUL-terminated, copied by the host). The calling function returns at once. */
    void (*raise_error)(void* ctx, int32_t code, const char* text);

    /* Writes bytes to the host's screen output. */
    void (*screen_write)(void* ctx, const char* bytes, uint32_t length);

    /* Memo fields. memo_size gives 0 and the size (which may be negative when the
       memo is damaged), or non-zero after raising the host's error for a memo that
       cannot be found. memo_read reads up to `count` bytes from the start of the
       memo into `dest` and gives the number read (fewer on a failed read). */
    int32_t (*memo_size)(void* ctx, uint32_t ref, int32_t* size);
    int32_t (*memo_read)(void* ctx, uint32_t ref, char* dest, uint32_t count);

    /* Loads a host variable into `value` (KX_CHARACTER bytes stay valid until the
       calling function returns). Gives 0, or non-zero after raising the host's
       error for a variable that cannot be loaded. */
    int32_t (*load_variable)(void* ctx, uint32_t ref, KxArg* value);
} KxHostApi;

/* Host error numbers the interface itself names. */
#define KX_ERROR_NO_MEMORY 182 /* insufficient memory */

typedef void (*KxFunctionEntry)(const KxHostApi* host, const KxArgBlock* args, KxValue* result);
typedef void (*KxHook)(const KxHostApi* host);

/* Function flags. A flagged function is a hook the host calls by itself; it is
   registered like any other and may also be called by name. */
#define KX_FN_ON_LOAD 0x1u
#define KX_FN_ON_UNLOAD 0x2u

/* Parameter kinds of a registered function, as documentation for the host and
   for tools: one letter per parameter, "C" character, "I" integer, "L" logical,
   "N" number, "R" a reference; a "." before a letter marks it (and every one
   after it) as optional. "C.I" is a character and an optional integer. The host
   does not check calls against it: each function tests its own arguments. */
typedef struct KxFunction {
    const char* name;   /* matched without regard to case */
    const char* params; /* parameter kinds, as above */
    int32_t result;     /* enum KxKind of the usual result */
    KxFunctionEntry entry;
    uint32_t flags; /* KX_FN_ON_LOAD, KX_FN_ON_UNLOAD */
} KxFunction;

typedef struct KxLibraryInfo {
    uint32_t abi;     /* KX_ABI_VERSION */
    const char* name; /* the library's own name, for messages */
    const KxFunction* functions;
    uint32_t function_count;
    KxHook on_load;   /* library-wide set-up, before any function (may be NULL) */
    KxHook on_unload; /* library-wide tear-down, after the last function (may be NULL) */
} KxLibraryInfo;

typedef const KxLibraryInfo* (*KxLibraryInfoFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* KORVEX_PLATFORM_EXTLIB_EXTLIB_H */
