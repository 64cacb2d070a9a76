// A driver library built from the framework with a tiny command table, for
// the tests of the framework and of fpcall. Built twice: with the epsonlink
// traits (fptest_epson.so) and with the hasarlink ones (fptest_hasar.so).
//
//   @SINCRO                  frame 0x2A with the field N
//   @FRAME|<hex>|<f1>|...    frame with that command byte, each field as it is
//   @STR|<max>|<text>        frame 0x41 with one CampoString field
//   @REPLY|<hex>|<hex>|<d>.. no frame: stores a reply as an exchange would
//                            (printer word, fiscal word, data fields)
//   @PAUSE|<ms>              waits, sends nothing
//   @NOHANDLER               an entry without a handler
// The exchange after a frame answers 0 at once: the far side is the test.
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/common/host_functions.h"
#include "platform/os/clock.h"

namespace {

using korvex::driver::CommandEntry;
using korvex::driver::Driver;

int sincro(Driver& d, const char*) {
    d.frame().NewFrame(0x2A);
    int r = d.frame().CampoByte('N', "NPCAD");
    return r | d.endSendExchange();
}

// Reads fields from `first` on until the first absent one, copying each.
std::vector<std::string> fieldsFrom(Driver& d, const char* text, int first) {
    std::vector<std::string> out;
    for (int n = first;; ++n) {
        std::string f = d.ParamString(text, n);
        if (f == "\x7F")
            break;
        out.push_back(f);
    }
    return out;
}

int frame(Driver& d, const char* text) {
    auto command = static_cast<std::uint8_t>(std::strtoul(d.ParamString(text, 1), nullptr, 16));
    std::vector<std::string> fields = fieldsFrom(d, text, 2);
    d.frame().NewFrame(command);
    int r = 0;
    for (const std::string& f : fields)
        r |= d.frame().CampoRawText(f.c_str());
    return r | d.endSendExchange();
}

int str(Driver& d, const char* text) {
    int max = d.ParamInt(text, 1);
    std::string t = d.ParamString(text, 2);
    d.frame().NewFrame(0x41);
    int r = d.frame().CampoString(t.c_str(), max);
    return r | d.endSendExchange();
}

int reply(Driver& d, const char* text) {
    std::string p = d.ParamString(text, 1);
    std::string f = d.ParamString(text, 2);
    std::string body = p + '\x1C' + f;
    for (const std::string& field : fieldsFrom(d, text, 3))
        body += '\x1C' + field;
    body +=
        "\x03"
        "0000";
    d.reply().setStatus(static_cast<std::uint16_t>(std::strtoul(p.c_str(), nullptr, 16)),
                        static_cast<std::uint16_t>(std::strtoul(f.c_str(), nullptr, 16)));
    d.reply().setText(body);
    return 0;
}

int pause(Driver& d, const char* text) {
    korvex::os::clock().sleepMs(static_cast<std::uint32_t>(d.ParamInt(text, 1)));
    return 0;
}

int answered(Driver&) {
    return 0;
}

int neverReached(Driver&, const char*) {
    return 99;
}

const CommandEntry kTable[] = {
    {"@SINCRO", &sincro}, {"@FRAME", &frame},      {"@STR", &str},     {"@REPLY", &reply},
    {"@PAUSE", &pause},   {"@NOHANDLER", nullptr}, {nullptr, nullptr}, {"@AFTEREND", &neverReached},
};

#ifdef FPTEST_HASAR
const korvex::driver::ModuleDefinition kModule{
    &korvex::driver::hasarTraits(),       kTable, &answered, nullptr, nullptr, "SWATCHT",
    &korvex::driver::hooks::unloadMessage};
#else
const korvex::driver::ModuleDefinition kModule{
    &korvex::driver::epsonTraits(),  kTable,  &answered, "SWATCHI",
    &korvex::driver::hooks::nothing, nullptr, nullptr};
#endif

}  // namespace

KORVEX_DRIVER_MODULE(kModule)
