#pragma once
// The one operator allowed to zero the stock: code, name and password are
// settings of korvex (written by `korvex --zeroing-setup`), never built in.
// The password is kept only as a random salt and a PBKDF2-HMAC-SHA256 hash
// of it; a typed password is hashed the same way and compared in constant
// time, and no copy of it outlives the check.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/core/secret.h"

namespace korvex::stock {

// Where the setting lives, on the program's drive.
inline constexpr std::string_view kZeroingSettingsPath = "c:\\korvex\\cerostock.cfg";

// Hash iterations of a new setting: about a tenth of a second per check.
inline constexpr int kZeroingHashIterations = 200000;

struct ZeroingOperator {
    std::string code;  // "Usuario": up to 2 characters, upper case
    std::string name;  // shown beside it, up to 15 characters
    std::string salt;  // raw bytes
    std::string hash;  // raw bytes
    int iterations = kZeroingHashIterations;
};

class ZeroingSettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A setting for `password`, with a salt of its own. ZeroingSettingsError for a
// blank code, a code of more than 2 or a name of more than 15 characters, or
// an empty password.
ZeroingOperator makeZeroingOperator(std::string_view code, std::string_view name,
                                    const shell::Secret& password,
                                    int iterations = kZeroingHashIterations);

// nullopt when the file is not there; ZeroingSettingsError when it is there
// but cannot be read or is not a sound setting.
std::optional<ZeroingOperator> readZeroingOperator(const std::filesystem::path& file);
// Replaces the file whole (a new file renamed over it), readable by its owner
// only. ZeroingSettingsError when it cannot be written.
void writeZeroingOperator(const std::filesystem::path& file, const ZeroingOperator& op);

// The typed code, upper-cased, against the setting's; an empty one never
// matches.
bool codeMatches(const ZeroingOperator& op, std::string_view typed);
// The whole typed text against the stored hash (a prefix or an extension of
// the password does not match).
bool passwordMatches(const ZeroingOperator& op, const shell::Secret& typed);

// `korvex --zeroing-setup`: code, name and password as three lines of `in`
// (the password line is wiped once hashed), the setting written to `file`.
// Returns the exit status: 0 written, 1 refused (said on `err`).
int runZeroingSetup(std::istream& in, std::ostream& err, const std::filesystem::path& file);

}  // namespace korvex::stock
