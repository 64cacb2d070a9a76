// A port that does not open, told with its device and the reason: the
// reasons a site meets, found on real devices, and the message built from
// them.
#include "platform/extlib/port_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/extlib/testing/recording_printer.h"
#include "platform/os/serial_open.h"
#include "tests/support/temp_dir.h"

namespace korvex::extlib {
namespace {

using korvex::testing::TempDir;

// Several errno values share one text, because the operator's remedy is the same. Zero stands for
// a failure without a known errno and still gets a text.
TEST(PortFailure, ReasonTextsInTheOperatorsWords) {
    struct Case {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "no existe"},
        {EACCES, "permiso denegado"},
        {EPERM, "permiso denegado"},
        {EBUSY, "en uso"},
        {ENXIO, "dispositivo no conectado"},
        {ENODEV, "dispositivo no conectado"},
        {ENOTTY, "no es un puerto serie"},
        {EISDIR, "no es un puerto serie"},
        {EIO, "error de entrada/salida"},
        {0, "motivo desconocido"},
        {EDOM, "error del sistema 33"},  // no text of its own: the number, never English
    };
    for (const Case& c : cases)
        EXPECT_EQ(portReasonText(c.error), c.text) << c.error;
}

TEST(PortFailure, MessageNamesThePortTheDeviceAndTheReason) {
    // The braces fill port, device and error in that order. The message is the text of
    // portNotOpenText followed by the notice that the receipt was not printed.
    EXPECT_EQ(portNotOpenMessage({"COM1", "/dev/ttyS0", EACCES}),
              "NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado): "
              "COMPROBANTE NO IMPRESO");
    EXPECT_EQ(portNotOpenText({"COM3", "/dev/ttyUSB0", ENOENT}),
              "NO SE PUDO ABRIR EL PUERTO COM3 (/dev/ttyUSB0: no existe)");
    // An empty device means that the port name led nowhere. That wording takes the place of the
    // reason, so error 0 does not show up as "motivo desconocido".
    EXPECT_EQ(portNotOpenMessage({"LPT1", "", 0}),
              "NO SE PUDO ABRIR EL PUERTO LPT1 (nombre de puerto no valido): "
              "COMPROBANTE NO IMPRESO");
}

// The port names map through KORVEX_COMn, as the drivers map them.
class Diagnose : public ::testing::Test {
  protected:
    // The environment belongs to the whole process; a mapping left behind would still apply to
    // COM9 in later tests.
    void TearDown() override { ::unsetenv("KORVEX_COM9"); }
    // Maps COM9 to the given device and diagnoses it through that name. The last argument of
    // setenv allows overwriting, so one test can go through several devices.
    PortFailure on(const std::string& device) {
        ::setenv("KORVEX_COM9", device.c_str(), 1);
        return diagnosePort("COM9");
    }
    TempDir dir;
};

// Each path fails at a different point: a missing entry, a regular file used as a directory, a
// file that is no terminal, and a directory. The device must be reported exactly as it was mapped.
TEST_F(Diagnose, ReasonsFoundOnTheDevice) {
    korvex::testing::writeFile(dir / "plain", "x");
    struct Case {
        std::string device;
        int error;
    } cases[] = {
        {(dir / "missing").string(), ENOENT},
        {(dir / "plain" / "below").string(), ENOTDIR},
        {(dir / "plain").string(), ENOTTY},
        {dir.path().string(), EISDIR},
    };
    for (const Case& c : cases) {
        PortFailure f = on(c.device);
        EXPECT_EQ(f.port, "COM9");
        EXPECT_EQ(f.device, c.device);
        EXPECT_EQ(f.error, c.error) << c.device;
    }
    EXPECT_EQ(portNotOpenText(on((dir / "missing").string())),
              "NO SE PUDO ABRIR EL PUERTO COM9 (" + (dir / "missing").string() + ": no existe)");
}

// Mode 0 denies the open to an ordinary user, but root passes over permission bits and would see
// another result, so the test is skipped for it.
TEST_F(Diagnose, ADeviceWithoutPermissionForThisUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens it all the same";
    korvex::testing::writeFile(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    EXPECT_EQ(on((dir / "locked").string()).error, EACCES);
}

TEST_F(Diagnose, APortHeldByAnotherOpenIsInUseUntilItIsLetGo) {
    // A pseudo-terminal takes the place of a serial port: its slave side is a real terminal device
    // that needs no hardware. The master stays open until the end, since closing it would hang up
    // the slave.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // The slave cannot be opened before it has been unlocked, so this and grantpt come before the
    // first open.
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite; the string keeps a copy.
    std::string slave = ::ptsname(master);
    os::SerialOpen holder = os::openSerialExclusive(slave);
    ASSERT_GE(holder.fd, 0);
    // The holder is in this same process and the port still counts as in use, so the exclusive
    // hold works between descriptors and not just between processes.
    EXPECT_EQ(on(slave).error, EBUSY);
    EXPECT_EQ(portReasonText(on(slave).error), "en uso");
    ::close(holder.fd);
    EXPECT_EQ(on(slave).error, 0) << "it opens now: no reason to give";
    // Asking did not keep it: the next open gets it.
    os::SerialOpen again = os::openSerialExclusive(slave);
    EXPECT_GE(again.fd, 0);
    ::close(again.fd);
    ::close(master);
}

// Another kind of port, the number 0, a missing number and an empty name all fail before any
// device is known. The port keeps the name as given, so the message can show what was configured.
TEST_F(Diagnose, ANameThatMapsToNoDevice) {
    for (const char* name : {"LPT1", "COM0", "COM", ""}) {
        PortFailure f = diagnosePort(name);
        EXPECT_EQ(f.port, name);
        EXPECT_EQ(f.device, "");
        EXPECT_NE(portNotOpenText(f).find("(nombre de puerto no valido)"), std::string::npos);
    }
}

// The recording printer fails an open the way a test scripts it.
TEST(PortFailure, RecordingPrinterScriptsTheReason) {
    testing::RecordingPrinter p;
    // Before any script the open succeeds with the default handle, and the failure record is
    // empty.
    EXPECT_EQ(p.open("COM1", 9600), 7);
    EXPECT_EQ(p.openFailure().port, "");
    p.failOpen(EACCES, "/dev/ttyS0");
    EXPECT_EQ(p.open("COM1", 9600), -1);
    EXPECT_EQ(portNotOpenMessage(p.openFailure()),
              "NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado): "
              "COMPROBANTE NO IMPRESO");
    ::setenv("KORVEX_COM4", "/dev/ttyUSB3", 1);
    // With no device given, the failure names the one the port maps to. The port is known at open
    // and not here, so KORVEX_COM4 stays set until the failure has been fetched.
    p.failOpen(EBUSY);
    // The loaded printer forwards to p, so the failure scripted on p also governs opens made
    // through it.
    auto loaded = p.loader()("c:\\korvex\\include\\epsonlink");
    EXPECT_EQ(loaded->open("COM4", 9600), -1);
    PortFailure f = loaded->openFailure();
    ::unsetenv("KORVEX_COM4");
    EXPECT_EQ(f.device, "/dev/ttyUSB3");
    EXPECT_EQ(f.error, EBUSY);
    // Setting a good handle is enough to end the scripted failure, and the open that follows
    // clears the device and reason of the last one.
    p.openResult(7);
    EXPECT_EQ(p.open("COM4", 9600), 7);
    EXPECT_EQ(p.openFailure().device, "") << "an open that worked leaves no failure";
}

}  // namespace
}  // namespace korvex::extlib
