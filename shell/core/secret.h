#pragma once
// Passwords as the login handles them: held for one comparison in a buffer
// that is overwritten when it goes, never copied, and compared in a time that
// does not depend on where the texts differ.
#include <string>
#include <string_view>

namespace korvex::shell {

// Overwrites every byte `s` holds (its whole capacity, the short-string
// buffer included) and leaves it empty.
void wipe(std::string& s) noexcept;

class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string_view bytes) { bytes_.assign(bytes.data(), bytes.size()); }
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(bytes_); }

    std::string_view view() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    void clear() noexcept { wipe(bytes_); }

  private:
    std::string bytes_;
};

// True when `a` and `b` hold the same bytes. Every byte of the longer text is
// looked at whatever the contents, so the time taken tells nothing of where
// the texts part.
bool constantTimeEquals(std::string_view a, std::string_view b) noexcept;

}  // namespace korvex::shell
