#pragma once
// The host's view of one fiscal-printer driver library (epsonlink, hasarlink,
// hasarlink7) for one document or one action: load it by path, open the port,
// send command texts, read the reply and the status words, close, release.
//
// Print sequences are written against FiscalPrinter and get their printers
// from a PrinterLoader, so that the same sequence runs over the loaded module
// in the programs and over RecordingPrinter (testing/recording_printer.h) in
// golden tests.
//
// Results are the driver's own: open gives the port handle or -1; write gives
// 0 (accepted), -1 (refused, timed out, no port), -3 (a command name the
// library does not have: nothing was sent and the status words did not
// change); hasarlink also -2 (no port) and -4 (no text). Nothing here turns a
// result into an exception: the caller tests it where its document says.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extlib/library.h"
#include "platform/extlib/port_failure.h"

namespace korvex::extlib {

class FiscalPrinter {
  public:
    virtual ~FiscalPrinter() = default;

    // FP_OPEN(port, speed): the port handle, or -1 when it did not open.
    virtual int open(std::string_view port, int speed) = 0;
    // After open() gave -1: the port, the device it maps to and why it did
    // not open, read at that moment (port_failure.h builds the message).
    // Empty before a failed open, and for printers that cannot tell.
    virtual PortFailure openFailure() const { return {}; }
    // FP_TRACE(flag).
    virtual int trace(int flag) = 0;
    // FP_SETLOG(path): the path is passed as given (a Windows-style name).
    virtual int setLog(std::string_view path) = 0;
    // FP_WRITE(commandText): the text reaches the driver as these bytes.
    virtual int write(std::string_view commandText) = 0;
    // FP_READ(field): field 1 printer status, 2 fiscal status, 3 on the data.
    virtual std::string read(int field) = 0;
    // FP_ERROR1() / FP_ERROR2(): the status words of the last reply, 0-65535.
    virtual int printerStatus() = 0;
    virtual int fiscalStatus() = 0;
    // FP_ERROR1(n) / FP_ERROR2(n), n 1-16: bit n-1 of the word, as the
    // driver tests it (the hasarlink7 form).
    virtual bool printerBit(int n) = 0;
    virtual bool fiscalBit(int n) = 0;
    // FP_CLOSE(handle), or FP_CLOSE() without argument (hasarlink7's callers).
    virtual int close(std::optional<int> handle) = 0;
    // Releases the library; nothing may be called afterwards.
    virtual void release() = 0;
};

// Loads a driver by its Windows-style path ("c:\korvex\include\epsonlink").
// Throws LoadError when there is no such library: a fault of the caller's
// installation, which its error boundary reports.
using PrinterLoader = std::function<std::unique_ptr<FiscalPrinter>(std::string_view path)>;

// FiscalPrinter over a module loaded through platform/extlib.
class LibraryPrinter : public FiscalPrinter {
  public:
    explicit LibraryPrinter(std::unique_ptr<Library> library);
    // Destroying it unreleased releases the library (Library's destructor).

    static std::unique_ptr<LibraryPrinter> load(std::string_view windowsPath,
                                                HostServices* services = nullptr);

    int open(std::string_view port, int speed) override;
    PortFailure openFailure() const override { return openFailure_; }
    int trace(int flag) override;
    int setLog(std::string_view path) override;
    int write(std::string_view commandText) override;
    std::string read(int field) override;
    int printerStatus() override;
    int fiscalStatus() override;
    bool printerBit(int n) override;
    bool fiscalBit(int n) override;
    int close(std::optional<int> handle) override;
    void release() override;

    Library& library() { return *library_; }

  private:
    int integerCall(std::string_view name, std::span<const Value> args);
    std::unique_ptr<Library> library_;
    PortFailure openFailure_;
};

// The loader for the programs: LibraryPrinter::load with the given services
// (nullptr: the default screen output).
PrinterLoader libraryLoader(HostServices* services = nullptr);

}  // namespace korvex::extlib
