// fpcall: drives a printer through a driver library by hand.
//
//   fpcall <library>
//
// <library> is a Windows-style path ("c:\korvex\include\epsonlink", through
// the path mapping) or a local file path (anything with a "/"). One call is
// read per line from standard input and its result printed on a line of its
// own:
//   FP_OPEN <port> <speed>      FP_CLOSE [handle]        FP_WRITE <command text>
//   FP_READ <n>                 FP_ERROR1 [n]            FP_ERROR2 [n]
//   FP_TRACE <n>                FP_SETLOG <path>
// The command text and the path are the rest of the line, with \xHH for any
// byte and \\ for a backslash. Other arguments are words; a word that is not
// a decimal integer is passed as a text, so wrong calls can be made on
// purpose. Results: integers in decimal, logicals .T./.F., texts as they are
// with bytes outside 0x20-0x7E written as \xHH. A host error prints
// "ERROR <code> <text>". The library's screen output goes to standard error.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/extlib/library.h"

namespace {

using korvex::extlib::Value;

struct StderrScreen : korvex::extlib::HostServices {
    void screenWrite(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    }
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            if (s[i + 1] == 'x' && i + 3 < s.size() && hexDigit(s[i + 2]) >= 0 &&
                hexDigit(s[i + 3]) >= 0) {
                out += static_cast<char>(hexDigit(s[i + 2]) * 16 + hexDigit(s[i + 3]));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string escape(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i)
            out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

Value word(const std::string& w) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec == std::errc() && end == w.data() + w.size())
        return Value::integerValue(v);
    return Value::character(w);
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string format(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Integer:
            return std::to_string(v.integer);
        case Value::Kind::Logical:
            return v.integer ? ".T." : ".F.";
        case Value::Kind::Character:
            return escape(v.text);
        case Value::Kind::Number: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", v.number);
            return buf;
        }
        default:
            return "";
    }
}

// One input line; the output line, or nullopt for a blank line.
std::optional<std::string> run(korvex::extlib::Library& lib, std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::size_t nameEnd = line.find(' ');
    std::string name = upper(line.substr(0, nameEnd));
    if (name.empty())
        return std::nullopt;
    std::optional<std::string> rest;
    if (nameEnd != std::string::npos)
        rest = line.substr(nameEnd + 1);

    static const char* const known[] = {"FP_OPEN",   "FP_CLOSE",  "FP_WRITE", "FP_READ",
                                        "FP_ERROR1", "FP_ERROR2", "FP_TRACE", "FP_SETLOG"};
    if (std::find(std::begin(known), std::end(known), name) == std::end(known))
        return "ERROR unknown call " + escape(name);

    std::vector<Value> args;
    if (name == "FP_WRITE" || name == "FP_SETLOG") {
        if (rest)
            args.push_back(Value::character(unescape(*rest)));
    } else if (rest) {
        for (const std::string& w : words(*rest))
            args.push_back(name == "FP_OPEN" && args.empty() ? Value::character(w) : word(w));
    }
    try {
        return format(lib.call(name, args));
    } catch (const korvex::extlib::HostError& e) {
        return "ERROR " + std::to_string(e.code()) + " " + escape(e.what());
    } catch (const korvex::extlib::NoSuchFunction&) {
        return "ERROR no function " + name + " in the library";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fpcall <library>\n");
        return 2;
    }
    StderrScreen screen;
    std::unique_ptr<korvex::extlib::Library> lib;
    try {
        std::string path = argv[1];
        if (path.find('/') != std::string::npos)
            lib = korvex::extlib::Library::loadFile(path, &screen);
        else
            lib = korvex::extlib::Library::load(path, &screen);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fpcall: %s\n", e.what());
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (auto out = run(*lib, line)) {
            std::fwrite(out->data(), 1, out->size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }
    try {
        lib->release();
    } catch (const korvex::extlib::HostError& e) {
        std::fprintf(stderr, "fpcall: ERROR %d %s\n", e.code(), e.what());
        return 1;
    }
    return 0;
}
