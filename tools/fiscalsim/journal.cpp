/*
 * Builds JSON text by appending to one string. Each JsonObject method writes a key through key(),
 * then its value, and returns the object so calls can be chained; str() adds the braces.
 */
#include "tools/fiscalsim/journal.h"

#include <cstdio>

namespace korvex::fiscalsim {

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    char buf[8];
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void JsonObject::key(std::string_view k) {
    // An empty body_ means this is the first member, which takes no comma.
    if (!body_.empty())
        body_ += ',';
    body_ += jsonString(k);
    body_ += ':';
}

JsonObject& JsonObject::text(std::string_view k, std::string_view v) {
    key(k);
    body_ += jsonString(v);
    return *this;
}

JsonObject& JsonObject::number(std::string_view k, long long v) {
    key(k);
    body_ += std::to_string(v);
    return *this;
}

JsonObject& JsonObject::raw(std::string_view k, std::string_view v) {
    // The value goes in unquoted, so it must already be valid JSON.
    key(k);
    body_ += v;
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view k, bool v) {
    key(k);
    body_ += v ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::textArray(std::string_view k, const std::vector<std::string>& vs) {
    key(k);
    body_ += '[';
    for (std::size_t i = 0; i < vs.size(); ++i) {
        // An empty list skips the loop and gives [].
        if (i)
            body_ += ',';
        body_ += jsonString(vs[i]);
    }
    body_ += ']';
    return *this;
}

JsonObject& JsonObject::objectArray(std::string_view k, const std::vector<JsonObject>& vs) {
    key(k);
    body_ += '[';
    for (std::size_t i = 0; i < vs.size(); ++i) {
        if (i)
            body_ += ',';
        body_ += vs[i].str();
    }
    body_ += ']';
    return *this;
}

JsonObject& JsonObject::object(std::string_view k, const JsonObject& v) {
    key(k);
    // Copied as text now; later changes to v do not show.
    body_ += v.str();
    return *this;
}

}  // namespace korvex::fiscalsim
