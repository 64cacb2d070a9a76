/*
 * Turns a command text into a handler call and closes each frame that a handler builds.
 * ProcessCommand checks the port and the text, cuts out field 0 and looks it up in the table; the
 * handler then gets the whole text and the Driver, whose frame, serial and reply state it shares.
 */
#include "driver/common/driver.h"

#include <cctype>
#include <cstring>

namespace korvex::driver {

// Members are built in the header's declaration order: serial_ and log_ must stay ahead of frame_,
// which takes both.
Driver::Driver(const Traits& traits, std::span<const CommandEntry> table, ExchangeFn exchange)
    : traits_(traits),
      table_(table),
      exchange_(exchange),
      serial_(traits.line),
      log_(traits),
      frame_(traits, serial_, log_),
      reply_(traits) {}

const CommandEntry* Driver::findCommand(const char* name) const {
    if (!name)
        return nullptr;
    std::size_t len = std::strlen(name);
    for (const CommandEntry& e : table_) {
        if (!e.name)
            break;
        // Equal lengths let the loop below index both names without passing either end.
        if (std::strlen(e.name) != len)
            continue;
        bool equal = true;
        for (std::size_t i = 0; i < len && equal; ++i)
            equal = std::toupper(static_cast<unsigned char>(e.name[i])) ==
                    std::toupper(static_cast<unsigned char>(name[i]));
        if (equal)
            return &e;
    }
    return nullptr;
}

int Driver::ProcessCommand(const char* text) {
    if (serial_.currentPort() == -1)
        return traits_.noPortResult;
    if (!text)
        return traits_.noTextResult;
    char name[kMaxCommandName + 1];
    const char* field0 = params_.ParamString(text, 0);
    std::size_t len = std::strlen(field0);
    // No name of any table is this long, so a longer one matches nothing.
    if (len > kMaxCommandName)
        return -3;
    // Copies the terminator too: at most 31 + 1 bytes, which just fills name.
    std::memcpy(name, field0, len + 1);
    const CommandEntry* e = findCommand(name);
    if (!e || !e->handler)
        return -3;
    return e->handler(*this, text);
}

int Driver::FTStatusEx() {
    return exchange_ ? exchange_(*this) : -1;
}

int Driver::endSendExchange() {
    frame_.EndFrame();
    int r = frame_.SendStream();
    r |= FTStatusEx();
    return r;
}

}  // namespace korvex::driver
