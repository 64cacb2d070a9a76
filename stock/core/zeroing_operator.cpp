/*
 * Makes, stores, reads and checks the setting that names the operator who may zero the stock.
 * Setup goes from three input lines through makeZeroingOperator, which validates them and derives
 * the hash, to writeZeroingOperator, which lays the result out as key=value text. A check goes the
 * other way: readZeroingOperator rebuilds the struct, and codeMatches and passwordMatches hold the
 * typed text against it. Both ways meet in derive(), so the salt and iteration count must stay
 * together with the hash they produced.
 */
#include "stock/core/zeroing_operator.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>

#include "platform/os/case_fold.h"
#include "platform/os/files.h"

namespace korvex::stock {

namespace {

// This length and the next also decide which stored settings are accepted: after a change to
// either, files written before are refused.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;  // SHA-256
// Below this a stored setting is refused: it would make guessing cheap.
constexpr int kMinIterations = 1000;

// The result is a view into the argument, which must outlive it. '\r' is dropped at the end
// because getline leaves it there when lines end in CRLF.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// Characters of a UTF-8 text (its bytes that do not continue one).
std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx. "ñ" is C3 B1: C3 counts, B1 does not, so it is
    // one character in two bytes.
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned char: a negative char shifted right would index outside `digits`.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses hex(): "a7" gives 10 * 16 + 7 = 167, one byte. An odd length or a character that is no
// hex digit gives nullopt, while empty text gives an empty string.
std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The same password, salt and iteration count give the same 32 bytes, which is what makes a later
// comparison possible. The time taken grows with the iterations.
std::string derive(std::string_view password, std::string_view salt, int iterations) {
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw ZeroingSettingsError("the password hash could not be computed");
    return out;
}

}  // namespace

ZeroingOperator makeZeroingOperator(std::string_view code, std::string_view name,
                                    const shell::Secret& password, int iterations) {
    ZeroingOperator op;
    // Stored in upper case because codeMatches upper-cases what is typed before comparing.
    op.code = os::upperAscii(trimmed(code));
    op.name = std::string(trimmed(name));
    if (op.code.empty() || op.code.size() > 2)
        throw ZeroingSettingsError("the operator code takes 1 or 2 characters");
    if (characters(op.name) > 15)
        throw ZeroingSettingsError("the operator name takes at most 15 characters");
    if (password.empty())
        throw ZeroingSettingsError("the password is empty");
    if (iterations < kMinIterations)
        throw ZeroingSettingsError("too few hash iterations");
    op.salt.assign(kSaltBytes, '\0');
    // A fresh salt for each setting makes the same password give a different hash the next time it
    // is set up.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(op.salt.data()),
                   static_cast<int>(op.salt.size())) != 1)
        throw ZeroingSettingsError("no random salt could be had");
    op.iterations = iterations;
    op.hash = derive(password.view(), op.salt, iterations);
    return op;
}

std::optional<ZeroingOperator> readZeroingOperator(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ZeroingSettingsError(file.string() + ": cannot be read");
    ZeroingOperator op;
    // Replaces the struct's default, so that a file without an "iteraciones" line fails the check
    // at the end instead of passing with 200000.
    op.iterations = 0;
    std::string line;
    bool haveCode = false, haveName = false;
    while (std::getline(in, line)) {
        std::string_view l = trimmed(line);
        if (l.empty() || l.front() == '#')
            continue;
        // Only the first '=' splits the line: "nombre=A=B" gives the name "A=B".
        const auto eq = l.find('=');
        if (eq == std::string_view::npos)
            throw ZeroingSettingsError(file.string() + ": a line without '='");
        const std::string_view key = trimmed(l.substr(0, eq)), value = trimmed(l.substr(eq + 1));
        // A key that is not known is passed over, and when a key is repeated its last line counts.
        if (key == "codigo") {
            op.code = os::upperAscii(value);
            haveCode = true;
        } else if (key == "nombre") {
            op.name = std::string(value);
            haveName = true;
        } else if (key == "iteraciones") {
            // Text that does not start with a number gives 0, which the minimum below refuses.
            op.iterations = std::atoi(std::string(value).c_str());
        } else if (key == "sal") {
            // Bad hex becomes an empty string, which then fails the length check, so damage needs
            // no error path of its own here.
            op.salt = unhex(value).value_or("");
        } else if (key == "clave") {
            op.hash = unhex(value).value_or("");
        }
    }
    // The name's line must be present but may be blank; the code may not.
    if (!haveCode || !haveName || op.code.empty() || op.code.size() > 2 ||
        op.salt.size() != kSaltBytes || op.hash.size() != kHashBytes ||
        op.iterations < kMinIterations)
        throw ZeroingSettingsError(file.string() + ": not a sound zeroing setting");
    return op;
}

void writeZeroingOperator(const std::filesystem::path& file, const ZeroingOperator& op) {
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // readers find either the old setting or the new one.
    std::filesystem::path temp = file;
    temp += ".new";
    // The umask below acts only when a file is created; a leftover ".new" could otherwise keep its
    // older permissions.
    std::filesystem::remove(temp, ec);
    std::string text =
        "# cerostock: el operador autorizado a poner el stock en cero (korvex --zeroing-setup)\n";
    text += "codigo=" + op.code + "\n";
    text += "nombre=" + op.name + "\n";
    text += "iteraciones=" + std::to_string(op.iterations) + "\n";
    text += "sal=" + hex(op.salt) + "\n";
    text += "clave=" + hex(op.hash) + "\n";
    // Created readable by its owner only, before a byte goes in, and on disk
    // before the rename: after a power cut no empty setting, refused as
    // damaged, stands under the real name.
    const mode_t before = ::umask(077);
    std::string err;
    // The umask belongs to the whole process, so the old one is put back before the result is
    // looked at.
    const bool written = os::writeFileSynced(temp, text, &err);
    ::umask(before);
    if (!written) {
        std::filesystem::remove(temp, ec);
        throw ZeroingSettingsError(err);
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw ZeroingSettingsError(file.string() + ": cannot be written");
    }
    // The rename reaches the disk with the folder; a file system that cannot
    // flush a folder still has the file written.
    os::syncFolder(file.parent_path());
}

bool codeMatches(const ZeroingOperator& op, std::string_view typed) {
    // Trimmed and upper-cased like the stored code, so " ab" matches "AB".
    const std::string t = os::upperAscii(trimmed(typed));
    return !t.empty() && !op.code.empty() && shell::constantTimeEquals(t, op.code);
}

bool passwordMatches(const ZeroingOperator& op, const shell::Secret& typed) {
    // A struct without a full hash, such as a default-made one, is refused before the slow
    // derivation.
    if (typed.empty() || op.hash.size() != kHashBytes)
        return false;
    std::string h = derive(typed.view(), op.salt, op.iterations);
    const bool equal = shell::constantTimeEquals(h, op.hash);
    shell::wipe(h);
    return equal;
}

int runZeroingSetup(std::istream& in, std::ostream& err, const std::filesystem::path& file) {
    std::string code, name, password;
    std::getline(in, code);
    std::getline(in, name);
    // Testing the last read is enough: once a getline fails, the stream stays failed and the later
    // ones fail too.
    const bool complete = static_cast<bool>(std::getline(in, password));
    // Only the '\r' of a CRLF line is taken off. trimmed() would also remove spaces, which count
    // as part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    shell::Secret secret(password);
    // Wiped before the completeness check, so the early return does not leave the text behind in
    // this string.
    shell::wipe(password);
    if (!complete) {
        err << "korvex --zeroing-setup: three lines are read: code, name and password\n";
        return 1;
    }
    try {
        writeZeroingOperator(file, makeZeroingOperator(code, name, secret));
    } catch (const ZeroingSettingsError& e) {
        err << "korvex --zeroing-setup: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace korvex::stock
