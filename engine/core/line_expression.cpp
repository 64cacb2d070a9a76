/*
 * Evaluates the small text expressions of the site lines: quoted texts, names, joining with + and
 * a fixed set of trimming and cutting functions. compile() has Parser build a tree of nodes, and
 * evaluate() walks it with eval(), asking the caller's lookup for the value of each name. Errors
 * of syntax are therefore found on compiling, but an unknown name only on evaluating. A blank text
 * is valid, has no tree and evaluates to "".
 */
#include "engine/core/line_expression.h"

#include <cctype>
#include <vector>

#include "platform/os/case_fold.h"

namespace korvex::engine {

namespace {

// A text kept small: a buyer line of lineaSf is at most a few dozen bytes.
constexpr std::size_t kMaxExpression = 254;
// Bounds the recursion of the parser. Only function calls add a level, so depths 0 to 16 pass and
// a 17th nested call is refused; a chain of + stays on its level.
constexpr int kMaxDepth = 16;

// Removes spaces only, not tabs. The result is a view into the caller's text and must not outlive
// it.
std::string_view trimBoth(std::string_view s, bool left, bool right) {
    if (left)
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
    if (right)
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
    return s;
}

}  // namespace

// Literal and Name have no arguments, Concat has two and the functions have one. eval() indexes
// `args` without checking, so the parser must never return a node that breaks this.
struct LineExpression::Node {
    enum class Kind { Literal, Name, Concat, Trim, LTrim, RTrim, Left, Substr };
    Kind kind = Kind::Literal;
    std::string text;  // literal bytes, or the name
    std::vector<std::unique_ptr<Node>> args;
    long n1 = 0, n2 = -1;  // LEFT's count; SUBSTR's start and count (-1: to the end)
};

namespace {

using Node = LineExpression::Node;

// Reads from left to right with one function for each level of the grammar. A null node means
// failure and is passed up at once. The nodes copy their texts, so the tree does not depend on the
// parsed view.
class Parser {
  public:
    Parser(std::string_view s) : s_(s) {}

    std::unique_ptr<Node> parseAll(std::string* error) {
        auto n = expr(0);
        skip();
        // Text left over makes the whole expression invalid: "A B" stops after A and is refused at
        // position 3, counted from 1.
        if (n && pos_ != s_.size())
            fail("unexpected text at position " + std::to_string(pos_ + 1));
        if (!error_.empty()) {
            if (error)
                *error = error_;
            return nullptr;
        }
        return n;
    }

  private:
    // Keeps the first error, which is the one nearest the cause; later ones only follow from it.
    void fail(std::string why) {
        if (error_.empty())
            error_ = std::move(why);
    }
    void skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Blanks before the character are skipped even when it does not match, which does no harm
    // because blanks between parts mean nothing.
    bool eat(char c) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::unique_ptr<Node> expr(int depth) {
        if (depth > kMaxDepth) {
            fail("expression nested too deep");
            return nullptr;
        }
        auto left = term(depth);
        // Joins from the left, so A+B+C becomes (A+B)+C. A + with nothing after it refuses the
        // expression.
        while (left && eat('+')) {
            auto right = term(depth);
            if (!right)
                return nullptr;
            auto cat = std::make_unique<Node>();
            cat->kind = Node::Kind::Concat;
            cat->args.push_back(std::move(left));
            cat->args.push_back(std::move(right));
            left = std::move(cat);
        }
        return left;
    }

    // Takes digits only, so a sign is refused and the value is never negative.
    std::optional<long> wholeNumber() {
        skip();
        std::size_t start = pos_;
        long v = 0;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            v = v * 10 + (s_[pos_] - '0');
            // Tested after each digit, so the value never passes 10009 and cannot overflow: 1000
            // is accepted and 1001 refused.
            if (v > 1000) {
                fail("number too large");
                return std::nullopt;
            }
            ++pos_;
        }
        if (pos_ == start) {
            fail("a whole number expected at position " + std::to_string(pos_ + 1));
            return std::nullopt;
        }
        return v;
    }

    std::unique_ptr<Node> term(int depth) {
        skip();
        if (pos_ >= s_.size()) {
            fail("a value expected at the end");
            return nullptr;
        }
        char c = s_[pos_];
        if (c == '\'' || c == '"' || c == '[') {
            // The text runs to the next closing mark and there is no escape, so a text holding '
            // has to be written between " or brackets. Two marks side by side give an empty text.
            char close = c == '[' ? ']' : c;
            std::size_t end = s_.find(close, pos_ + 1);
            if (end == std::string_view::npos) {
                fail("unterminated text literal");
                return nullptr;
            }
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Literal;
            n->text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return n;
        }
        // A digit cannot start a value; numbers are accepted only as counts inside LEFT and
        // SUBSTR.
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            fail(std::string("'") + c + "' is not allowed");
            return nullptr;
        }
        std::size_t start = pos_;
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        std::string word(s_.substr(start, pos_ - start));
        skip();
        if (pos_ < s_.size() && s_[pos_] == '(') {
            ++pos_;
            // Function names match in either letter case, but a plain name keeps its case and
            // leaves the comparison to the lookup.
            return call(os::upperAscii(word), depth);
        }
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Name;
        n->text = word;
        return n;
    }

    // Entered with the opening parenthesis already read. Only the functions listed here exist, and
    // other names are refused before their arguments are read.
    std::unique_ptr<Node> call(const std::string& fn, int depth) {
        auto n = std::make_unique<Node>();
        if (fn == "TRIM" || fn == "RTRIM")
            n->kind = Node::Kind::RTrim;
        else if (fn == "ALLTRIM")
            n->kind = Node::Kind::Trim;
        else if (fn == "LTRIM")
            n->kind = Node::Kind::LTrim;
        else if (fn == "LEFT")
            n->kind = Node::Kind::Left;
        else if (fn == "SUBSTR")
            n->kind = Node::Kind::Substr;
        else {
            fail("function " + fn + " is not allowed");
            return nullptr;
        }
        auto arg = expr(depth + 1);
        if (!arg)
            return nullptr;
        n->args.push_back(std::move(arg));
        // LEFT must have its count and SUBSTR its start. The count of SUBSTR may be left out, and
        // n2 then stays -1.
        if (n->kind == Node::Kind::Left || n->kind == Node::Kind::Substr) {
            if (!eat(',')) {
                fail(fn + " needs a count");
                return nullptr;
            }
            auto a = wholeNumber();
            if (!a)
                return nullptr;
            n->n1 = *a;
            if (n->kind == Node::Kind::Substr && eat(',')) {
                auto b = wholeNumber();
                if (!b)
                    return nullptr;
                n->n2 = *b;
            }
        }
        if (!eat(')')) {
            fail(fn + ": ')' expected");
            return nullptr;
        }
        return n;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::string error_;
};

// Evaluates a node into `out`, which has meaning only when true is returned. `error` may be null.
bool eval(const Node& n, const ValueLookup& values, std::string& out, std::string* error) {
    switch (n.kind) {
        case Node::Kind::Literal:
            out = n.text;
            return true;
        case Node::Kind::Name: {
            // An empty lookup makes each name unknown instead of being called, which would throw.
            auto v = values ? values(n.text) : std::nullopt;
            if (!v) {
                if (error)
                    *error = "unknown name " + n.text;
                return false;
            }
            out = *v;
            return true;
        }
        case Node::Kind::Concat: {
            std::string a, b;
            // The right side is not evaluated once the left has failed, so the error told is the
            // leftmost one.
            if (!eval(*n.args[0], values, a, error) || !eval(*n.args[1], values, b, error))
                return false;
            out = a + b;
            return true;
        }
        default:
            break;
    }
    std::string a;
    if (!eval(*n.args[0], values, a, error))
        return false;
    switch (n.kind) {
        case Node::Kind::Trim:
            out = trimBoth(a, true, true);
            break;
        case Node::Kind::LTrim:
            out = trimBoth(a, true, false);
            break;
        case Node::Kind::RTrim:
            out = trimBoth(a, false, true);
            break;
        case Node::Kind::Left:
            // A count beyond the length gives the whole text: LEFT('ABC',5) is "ABC", with no
            // padding.
            out = a.substr(0, static_cast<std::size_t>(n.n1));
            break;
        // SUBSTR('ABCDE',2,3) starts at index 1 and gives "BCD"; without the 3 it gives "BCDE".
        case Node::Kind::Substr: {
            // 1-based; a start of 0 counts as 1, past the end gives "".
            std::size_t start = n.n1 > 0 ? static_cast<std::size_t>(n.n1 - 1) : 0;
            if (start >= a.size())
                out.clear();
            else
                out = n.n2 < 0 ? a.substr(start) : a.substr(start, static_cast<std::size_t>(n.n2));
            break;
        }
        default:
            break;
    }
    return true;
}

}  // namespace

// Defined here because destroying or moving the tree needs the complete Node, which exists only in
// this source.
LineExpression::LineExpression() = default;
LineExpression::LineExpression(LineExpression&&) noexcept = default;
LineExpression& LineExpression::operator=(LineExpression&&) noexcept = default;
LineExpression::~LineExpression() = default;

// A blank text returns a valid expression without a root, which differs from nullopt, the sign of
// a refusal. The length limit applies after the outer spaces are removed, so the padding of a
// table field does not count.
std::optional<LineExpression> LineExpression::compile(std::string_view text, std::string* error) {
    LineExpression e;
    std::string_view t = trimBoth(text, true, true);
    if (t.empty())
        return e;
    if (t.size() > kMaxExpression) {
        if (error)
            *error = "expression too long";
        return std::nullopt;
    }
    Parser p(t);
    e.root_ = p.parseAll(error);
    if (!e.root_)
        return std::nullopt;
    return e;
}

// Can be called many times on one compiled expression, since the tree is only read and the values
// come from the lookup each time.
std::optional<std::string> LineExpression::evaluate(const ValueLookup& values,
                                                    std::string* error) const {
    std::string out;
    if (root_ && !eval(*root_, values, out, error))
        return std::nullopt;
    return out;
}

// For a single use: nullopt covers both a text that does not compile and a name that has no value,
// and `error` tells which.
std::optional<std::string> evaluateLine(std::string_view text, const ValueLookup& values,
                                        std::string* error) {
    auto e = LineExpression::compile(text, error);
    if (!e)
        return std::nullopt;
    return e->evaluate(values, error);
}

}  // namespace korvex::engine
