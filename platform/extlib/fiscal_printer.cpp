/*
 * Turns printer operations into calls by name on one loaded Library. The FP_ operations pack their
 * arguments into Values, go through Library::call and read the answer back as an int, a bool or a
 * string; open() also keeps the reason for a failed open, which openFailure() hands out.
 * NoSuchFunction and HostError from Library::call pass through to the caller. After release() the
 * Library finds no function, so a further operation throws NoSuchFunction.
 */
#include "platform/extlib/fiscal_printer.h"

namespace korvex::extlib {

namespace {

// Integer results come back as Integer; a module that answers with a Number
// or a Logical is read the way the callers read it.
int asInt(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Integer:
        case Value::Kind::Logical:
            return v.integer;
        case Value::Kind::Number:
            // The fraction is cut towards zero: 2.9 reads as 2.
            return static_cast<int>(v.number);
        default:
            return -1;
    }
}

}  // namespace

LibraryPrinter::LibraryPrinter(std::unique_ptr<Library> library) : library_(std::move(library)) {}

std::unique_ptr<LibraryPrinter> LibraryPrinter::load(std::string_view windowsPath,
                                                     HostServices* services) {
    return std::make_unique<LibraryPrinter>(Library::load(windowsPath, services));
}

int LibraryPrinter::integerCall(std::string_view name, std::span<const Value> args) {
    return asInt(library_->call(name, args));
}

// The stored reason is rewritten on each attempt: a successful open puts an empty PortFailure
// there, so an earlier reason does not linger.
int LibraryPrinter::open(std::string_view port, int speed) {
    Value args[] = {Value::character(port), Value::integerValue(speed)};
    int handle = integerCall("FP_OPEN", args);
    // The driver says only -1. Asked again at once, the device gives the
    // reason the driver met: the same open, in this process.
    openFailure_ = handle == -1 ? diagnosePort(port) : PortFailure{};
    return handle;
}

int LibraryPrinter::trace(int flag) {
    Value args[] = {Value::integerValue(flag)};
    return integerCall("FP_TRACE", args);
}

int LibraryPrinter::setLog(std::string_view path) {
    Value args[] = {Value::character(path)};
    return integerCall("FP_SETLOG", args);
}

int LibraryPrinter::write(std::string_view commandText) {
    Value args[] = {Value::character(commandText)};
    return integerCall("FP_WRITE", args);
}

std::string LibraryPrinter::read(int field) {
    Value args[] = {Value::integerValue(field)};
    Value v = library_->call("FP_READ", args);
    return v.kind == Value::Kind::Character ? v.text : std::string("No data");
}

int LibraryPrinter::printerStatus() {
    return integerCall("FP_ERROR1", {});
}

int LibraryPrinter::fiscalStatus() {
    return integerCall("FP_ERROR2", {});
}

bool LibraryPrinter::printerBit(int n) {
    Value args[] = {Value::integerValue(n)};
    return asInt(library_->call("FP_ERROR1", args)) != 0;
}

bool LibraryPrinter::fiscalBit(int n) {
    Value args[] = {Value::integerValue(n)};
    return asInt(library_->call("FP_ERROR2", args)) != 0;
}

int LibraryPrinter::close(std::optional<int> handle) {
    // No handle means an argument block with count 0; handle 0 is still a block with count 1, so
    // the driver can tell the two forms apart.
    if (!handle)
        return integerCall("FP_CLOSE", {});
    Value args[] = {Value::integerValue(*handle)};
    return integerCall("FP_CLOSE", args);
}

void LibraryPrinter::release() {
    library_->release();
}

PrinterLoader libraryLoader(HostServices* services) {
    // The pointer is captured as it is, so the services must outlive both the loader and the
    // printers made with it.
    return [services](std::string_view path) -> std::unique_ptr<FiscalPrinter> {
        return LibraryPrinter::load(path, services);
    };
}

}  // namespace korvex::extlib
