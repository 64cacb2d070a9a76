#pragma once
// One JSON object per line. Keys come out in the order they are added, and
// texts byte by byte: every byte of 0x80 and above becomes the character of
// the same number (\u0080 to \u00ff), so the printer's stored bytes can be
// read back exactly whatever code page they were written in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::fiscalsim {

std::string jsonString(std::string_view bytes);

class JsonObject {
  public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, long long value);
    // A number already written out ("12.50"), kept as it stands.
    JsonObject& raw(std::string_view key, std::string_view jsonValue);
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& textArray(std::string_view key, const std::vector<std::string>& values);
    JsonObject& objectArray(std::string_view key, const std::vector<JsonObject>& values);
    JsonObject& object(std::string_view key, const JsonObject& value);
    std::string str() const { return "{" + body_ + "}"; }

  private:
    void key(std::string_view k);
    std::string body_;
};

}  // namespace korvex::fiscalsim
