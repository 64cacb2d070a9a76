#pragma once
// The site buyer lines of lineaSf hold expressions that build a text. They
// are table data, so they are never run as code: only quoted literals
// ('...', "..." or [...]), "+", the names of loaded and setting values, and
// TRIM (ALLTRIM, LTRIM, RTRIM), LEFT(text, n) and SUBSTR(text, start [, n])
// with whole-number literals are accepted; anything else is refused.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::engine {

// A value by name (without regard to case); nullopt: no such value.
using ValueLookup = std::function<std::optional<std::string>(std::string_view name)>;

class LineExpression {
  public:
    struct Node;
    // A blank text is the empty text. Refused: nullopt, and `error` says why.
    static std::optional<LineExpression> compile(std::string_view text, std::string* error);

    // The text the expression builds; nullopt (and `error`) when a name is
    // not a value the lookup knows.
    std::optional<std::string> evaluate(const ValueLookup& values, std::string* error) const;

    LineExpression(LineExpression&&) noexcept;
    LineExpression& operator=(LineExpression&&) noexcept;
    ~LineExpression();

  private:
    LineExpression();
    std::unique_ptr<Node> root_;  // null: the empty text
};

// Compiles and evaluates at once.
std::optional<std::string> evaluateLine(std::string_view text, const ValueLookup& values,
                                        std::string* error);

}  // namespace korvex::engine
