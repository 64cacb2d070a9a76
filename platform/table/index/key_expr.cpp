/*
 * Turns the text of an index key expression into a list of segments, each naming bytes of a record
 * or a number to format, and builds keys by running that list over records. Compiling happens
 * once: the parser reads one token ahead, resolves names against the field layout and checks all
 * arguments, so evaluating a row needs no parsing of the expression. Functions such as UPPER() and
 * LEFT() leave no step behind; they only rewrite the segments of their argument. Lengths are
 * therefore fixed at compile time, and evaluation needs just a check of the record's size before
 * it copies, upper-cases or formats each segment in order.
 */
#include "platform/table/index/key_expr.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/os/case_fold.h"
#include "platform/table/errors.h"

namespace korvex::table {

namespace {

using Segment = KeyExpr::Segment;

// Also the size of the stack buffer that evaluate() formats into, so the width check in
// parseCall() is what keeps that buffer from overflowing. The error text there spells out 40 and
// has to change together with this.
constexpr int kMaxStrWidth = 40;

enum class Tok { Ident, Number, LParen, RParen, Comma, Plus, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifiers upper-cased
    long long number = 0;
    // Zero-based offset into the expression; fail() adds 1 for the message.
    std::size_t pos = 0;
};

// What a sub-expression yields while compiling: text made of segments, or a
// bare date or numeric field that only DTOS() or STR() may take.
struct Value {
    // Date and Number carry their column in `field` and leave `segments` empty, so they must pass
    // through DTOS() or STR() before their segments are used; asText() enforces this.
    enum class Type { Text, Date, Number } type = Type::Text;
    std::vector<Segment> segments;
    // Points into the layout vector handed to the parser, so it is good only while that vector
    // lives. Segments copy the offset and length instead, which lets a compiled KeyExpr outlive
    // the layout.
    const FieldLayout* field = nullptr;
    std::size_t pos = 0;
};

int textLength(const std::vector<Segment>& segs) {
    int n = 0;
    for (const auto& s : segs)
        n += s.length;
    return n;
}

// Bytes [from, from + length) of the text that `segs` make.
std::vector<Segment> slice(const std::vector<Segment>& segs, int from, int length) {
    std::vector<Segment> out;
    int at = 0;
    for (const auto& s : segs) {
        // Overlap of the wanted range with this segment, both counted in the whole text. With
        // segments of 4 and 6 bytes, from 3 and length 4, the first gives [3, 4), its last byte,
        // and the second [4, 7), its first 3 bytes.
        int begin = std::max(from, at);
        int end = std::min(from + length, at + s.length);
        if (begin < end) {
            Segment piece = s;
            // Added to the segment's own start, because the segment may already be a slice: nested
            // calls such as LEFT(SUBSTR(...)) add up here. The copy also keeps the upper flag and
            // the STR() format.
            piece.from = s.from + (begin - at);
            piece.length = end - begin;
            out.push_back(piece);
        }
        at += s.length;
    }
    return out;
}

// Recursive descent with a single token of lookahead in cur_. On entry each parse method expects
// cur_ to be the first token of its construct, and on return leaves it on the first token after
// it. Errors leave by exception through fail(), so no partial result is returned.
class Parser {
  public:
    Parser(std::string_view text, const std::vector<FieldLayout>& fields)
        : text_(text), fields_(fields) {
        // Loads the first token; the parse methods look at cur_ before they advance.
        advance();
    }

    std::vector<Segment> parseAll() {
        Value v = parseExpr();
        // Without this, trailing input such as the second name in "A B" would be ignored silently.
        if (cur_.kind != Tok::End)
            fail(cur_.pos, "unexpected '" + cur_.text + "'");
        return asText(v, "the key");
    }

  private:
    [[noreturn]] void fail(std::size_t pos, const std::string& why) const {
        throw TableError(ErrorCode::InvalidArgument, "key expression \"" + std::string(text_) +
                                                         "\": " + why + " at position " +
                                                         std::to_string(pos + 1));
    }

    // Replaces cur_ with the token at next_ and moves next_ past it. At the end of the text it
    // yields End again on every call, so the parse methods need no bounds check of their own.
    void advance() {
        std::size_t i = next_;
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t'))
            ++i;
        cur_ = Token{};
        cur_.pos = i;
        if (i >= text_.size()) {
            cur_.kind = Tok::End;
            cur_.text = "end of text";
            next_ = i;
            return;
        }
        unsigned char c = static_cast<unsigned char>(text_[i]);
        if (std::isalpha(c) || c == '_') {
            std::size_t j = i;
            while (j < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[j])) || text_[j] == '_'))
                ++j;
            cur_.kind = Tok::Ident;
            for (std::size_t k = i; k < j; ++k)
                cur_.text += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[k])));
            next_ = j;
            return;
        }
        if (std::isdigit(c)) {
            std::size_t j = i;
            while (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j])))
                ++j;
            // Six digits at most, leading zeros included, so that stoll() cannot overflow and the
            // later casts to int lose nothing.
            if (j - i > 6)
                fail(i, "number too large");
            cur_.kind = Tok::Number;
            cur_.text = std::string(text_.substr(i, j - i));
            cur_.number = std::stoll(cur_.text);
            next_ = j;
            return;
        }
        next_ = i + 1;
        cur_.text = std::string(1, static_cast<char>(c));
        switch (c) {
            case '(':
                cur_.kind = Tok::LParen;
                return;
            case ')':
                cur_.kind = Tok::RParen;
                return;
            case ',':
                cur_.kind = Tok::Comma;
                return;
            case '+':
                cur_.kind = Tok::Plus;
                return;
            default:
                fail(i, "unexpected character '" + cur_.text + "'");
        }
    }

    void expect(Tok kind, const char* what) {
        if (cur_.kind != kind)
            fail(cur_.pos, std::string("expected ") + what + ", found '" + cur_.text + "'");
        advance();
    }

    long long parseInt(const char* what) {
        if (cur_.kind != Tok::Number)
            fail(cur_.pos, std::string("expected ") + what);
        // Taken before advance(), which overwrites cur_.
        long long n = cur_.number;
        advance();
        return n;
    }

    // `where` only words the error message. The position reported is that of the offending field,
    // not of the call or the '+' around it.
    std::vector<Segment> asText(const Value& v, const std::string& where) const {
        if (v.type == Value::Type::Date)
            fail(v.pos, "date field " + v.field->def.name + " in " + where + " needs DTOS()");
        if (v.type == Value::Type::Number)
            fail(v.pos, "numeric field " + v.field->def.name + " in " + where + " needs STR()");
        return v.segments;
    }

    Value parseExpr() {
        Value first = parseTerm();
        // A lone term is passed on with its type intact, which is how DTOS() and STR() receive a
        // bare field. As soon as a '+' follows, both sides must be text.
        if (cur_.kind != Tok::Plus)
            return first;
        Value out;
        out.pos = first.pos;
        out.segments = asText(first, "a concatenation");
        while (cur_.kind == Tok::Plus) {
            advance();
            Value next = parseTerm();
            auto segs = asText(next, "a concatenation");
            out.segments.insert(out.segments.end(), segs.begin(), segs.end());
        }
        return out;
    }

    // `upperName` must already be in upper case, as advance() makes identifiers. If two fields
    // differ only by case, the first in the layout wins.
    const FieldLayout* findField(const std::string& upperName) const {
        for (const auto& f : fields_) {
            std::string n = f.def.name;
            for (auto& ch : n)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (n == upperName)
                return &f;
        }
        return nullptr;
    }

    Value parseTerm() {
        if (cur_.kind != Tok::Ident)
            fail(cur_.pos, "expected a field or a function, found '" + cur_.text + "'");
        // A copy, since advance() replaces cur_. Only a following '(' makes the name a function,
        // so a field called LEFT can still be used as a plain field.
        Token name = cur_;
        advance();
        if (cur_.kind == Tok::LParen) {
            advance();
            Value v = parseCall(name);
            expect(Tok::RParen, "')'");
            return v;
        }
        const FieldLayout* f = findField(name.text);
        if (!f)
            fail(name.pos, "no field " + name.text);
        // Offset 0 is refused because the deleted mark comes first in a record. The length check
        // means that every segment has at least one byte, which the range checks of SUBSTR(),
        // LEFT() and RIGHT() build on.
        if (f->def.length < 1 || f->offset < 1)
            fail(name.pos, "field " + name.text + " has no bytes");
        Value v;
        v.pos = name.pos;
        v.field = f;
        switch (f->def.type) {
            case FieldType::Character:
                v.segments.push_back(Segment{Segment::Kind::Bytes, f->offset, f->def.length, 0, 0,
                                             0, f->def.length, false});
                break;
            case FieldType::Date:
                v.type = Value::Type::Date;
                break;
            case FieldType::Numeric:
            case FieldType::Float:
                v.type = Value::Type::Number;
                break;
            default:
                fail(name.pos, "field " + name.text + " cannot be part of a key");
        }
        return v;
    }

    // Called with cur_ just after the '('; consumes the arguments but leaves the ')' for
    // parseTerm() to check.
    Value parseCall(const Token& fn) {
        Value out;
        out.pos = fn.pos;
        if (fn.text == "DTOS") {
            Value arg = parseExpr();
            if (arg.type != Value::Type::Date)
                fail(arg.pos, "DTOS() takes a date field");
            const FieldLayout* f = arg.field;
            // The stored bytes of the date go into the key as they are, cut to 8 when the field is
            // longer.
            out.segments.push_back(Segment{Segment::Kind::Bytes, f->offset, f->def.length, 0, 0, 0,
                                           std::min(8, f->def.length), false});
            return out;
        }
        if (fn.text == "STR") {
            Value arg = parseExpr();
            if (arg.type != Value::Type::Number)
                fail(arg.pos, "STR() takes a numeric field");
            // The values used when the arguments are left out: STR(N) means STR(N, 10, 0).
            long long width = 10, decimals = 0;
            if (cur_.kind == Tok::Comma) {
                advance();
                std::size_t p = cur_.pos;
                width = parseInt("a width");
                if (width < 1 || width > kMaxStrWidth)
                    fail(p, "STR() width must be 1 to 40");
                if (cur_.kind == Tok::Comma) {
                    advance();
                    p = cur_.pos;
                    decimals = parseInt("a number of decimals");
                    if (decimals > 18 || decimals >= width)
                        fail(p, "STR() decimals must be below the width");
                }
            }
            const FieldLayout* f = arg.field;
            out.segments.push_back(Segment{Segment::Kind::Number, f->offset, f->def.length,
                                           static_cast<int>(width), static_cast<int>(decimals), 0,
                                           static_cast<int>(width), false});
            return out;
        }
        if (fn.text == "UPPER") {
            Value arg = parseExpr();
            out.segments = asText(arg, "UPPER()");
            // Only marks the segments; evaluate() converts the bytes after slicing, one for one,
            // so the key length does not change.
            for (auto& s : out.segments)
                s.upper = true;
            return out;
        }
        if (fn.text == "SUBSTR" || fn.text == "LEFT" || fn.text == "RIGHT") {
            Value arg = parseExpr();
            auto segs = asText(arg, fn.text + "()");
            int total = textLength(segs);
            expect(Tok::Comma, "','");
            std::size_t p = cur_.pos;
            long long a = parseInt(fn.text == "SUBSTR" ? "a start" : "a length");
            long long from = 0, length = 0;
            if (fn.text == "SUBSTR") {
                // A start past the end is an error, whereas a length that is too large is cut
                // below. For 8 bytes of text, SUBSTR(X, 3, 10) gives from 2 and length 6.
                if (a < 1 || a > total)
                    fail(p, "SUBSTR() start must be 1 to " + std::to_string(total));
                from = a - 1;
                length = total - from;
                if (cur_.kind == Tok::Comma) {
                    advance();
                    p = cur_.pos;
                    long long n = parseInt("a length");
                    if (n < 1)
                        fail(p, "SUBSTR() length must be at least 1");
                    length = std::min<long long>(n, total - from);
                }
            } else {
                if (a < 1)
                    fail(p, fn.text + "() length must be at least 1");
                length = std::min<long long>(a, total);
                // RIGHT(X, 3) over 8 bytes starts at 5; with a length of 8 or more it starts at 0
                // and takes everything.
                from = fn.text == "LEFT" ? 0 : total - length;
            }
            out.segments = slice(segs, static_cast<int>(from), static_cast<int>(length));
            return out;
        }
        fail(fn.pos, "unknown function " + fn.text + "()");
    }

    std::string_view text_;
    const std::vector<FieldLayout>& fields_;
    Token cur_;
    std::size_t next_ = 0;
};

}  // namespace

// The parser views `text` and `fields` only during this call; the result holds copies and refers
// to neither.
KeyExpr KeyExpr::compile(std::string_view text, const std::vector<FieldLayout>& fields) {
    Parser parser(text, fields);
    KeyExpr e;
    e.text_ = std::string(text);
    // Blanks are dropped here without regard to tokens, so "CLI COD" would become CLICOD. That
    // does no harm because the parser reads the original text and rejects two names in a row.
    for (char c : text)
        if (c != ' ' && c != '\t')
            e.canonical_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    e.segments_ = parser.parseAll();
    e.keyLength_ = textLength(e.segments_);
    if (e.keyLength_ > kMaxKeyLength)
        throw TableError(ErrorCode::InvalidArgument, "key expression \"" + e.text_ + "\": key of " +
                                                         std::to_string(e.keyLength_) +
                                                         " bytes, at most " +
                                                         std::to_string(kMaxKeyLength));
    // Counts whole fields even when the key takes only a slice of one, since STR() has to read the
    // full stored number before its text can be sliced.
    for (const auto& s : e.segments_)
        e.requiredRecordLength_ = std::max(e.requiredRecordLength_, s.offset + s.fieldLength);
    return e;
}

namespace {

// STR() of a stored numeric text into exactly `width` bytes at `out`, through
// a buffer on the stack: a rebuild formats a number for every row.
bool formatInto(std::string_view value, int width, int decimals, char* out) {
    // Parse the stored text exactly (sign, digits, point, digits); anything else,
    // such as an overflow mark written by another program, counts as 0.
    std::size_t b = value.find_first_not_of(' ');
    std::size_t e = value.find_last_not_of(' ');
    std::string_view v =
        b == std::string_view::npos ? std::string_view{} : value.substr(b, e - b + 1);
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // A second point ends up in fracDigits, fails the digit check and makes the value 0.
    const std::size_t point = v.find('.');
    std::string_view intDigits = v.substr(0, point);
    std::string_view fracDigits =
        point == std::string_view::npos ? std::string_view{} : v.substr(point + 1);
    auto digitsOnly = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (v.empty() || !digitsOnly(intDigits) || !digitsOnly(fracDigits))
        intDigits = {}, fracDigits = {};
    // Leading zeros must go, or they would count against the width. For an empty or all-zero part
    // find_first_not_of() gives npos, and min() turns that into removing everything.
    intDigits.remove_prefix(std::min(intDigits.find_first_not_of('0'), intDigits.size()));

    const std::size_t w = static_cast<std::size_t>(width);
    // Digits and a carry never exceed the width by more than two: wider
    // candidates are passed over before they are made.
    char small[128];
    std::string large;
    char* buf = small;
    if (w + 2 > sizeof small) {
        large.resize(w + 2);
        buf = large.data();
    }
    // Gives up decimals one at a time until the number fits; that still counts as a fit. "9.96"
    // with width 3 and 1 decimal rounds to "10.0", too wide, so the next round makes " 10".
    for (int d = decimals; d >= 0; --d) {
        const std::size_t dd = static_cast<std::size_t>(d);
        // A cheap lower bound that leaves out sign, carry and leading zero; the exact test is on
        // `size` below. It also bounds what is copied into buf.
        if (intDigits.size() + dd + (d > 0 ? 1 : 0) > w)
            continue;
        // Round half away from zero to d decimals, on the digits themselves;
        // buf[0] stays free for a carry out of the first digit.
        char* digits = buf + 1;
        std::size_t len = intDigits.size() + dd;
        const std::size_t take = std::min(dd, fracDigits.size());
        char* made = std::copy(intDigits.begin(), intDigits.end(), digits);
        made = std::copy(fracDigits.begin(), fracDigits.begin() + static_cast<std::ptrdiff_t>(take),
                         made);
        std::fill(made, made + (dd - take), '0');
        // The first dropped digit alone decides, since the digits are of the magnitude and the
        // sign comes later. "-2.675" with 2 decimals has digits 267, becomes 268 and ends as
        // "-2.68".
        if (fracDigits.size() > dd && fracDigits[dd] >= '5') {
            std::size_t i = len;
            for (; i > 0; --i) {
                if (digits[i - 1] == '9') {
                    digits[i - 1] = '0';
                } else {
                    ++digits[i - 1];
                    break;
                }
            }
            // Every digit was 9, or there were none: "0.5" without decimals has no digits at all
            // and becomes "1" here.
            if (i == 0)
                *--digits = '1', ++len;
        }
        // Puts a 0 before the point when there is no integer digit. It uses the same spare byte as
        // the carry, but never both: a carry out of the first digit already makes len at least dd
        // + 1.
        if (len < dd + 1)
            *--digits = '0', ++len;
        // Tested after rounding, so that "-0.04" with 1 decimal gives "0.0" and not "-0.0"; zero
        // has one key text whatever its stored sign.
        const bool zero = std::all_of(digits, digits + len, [](char c) { return c == '0'; });
        const bool sign = negative && !zero;
        const std::size_t size = (sign ? 1 : 0) + len + (d > 0 ? 1 : 0);
        if (size <= w) {
            char* o = out;
            std::memset(o, ' ', w - size);
            o += w - size;
            if (sign)
                *o++ = '-';
            std::memcpy(o, digits, len - dd);
            o += len - dd;
            if (d > 0) {
                *o++ = '.';
                std::memcpy(o, digits + len - dd, dd);
            }
            return true;
        }
    }
    // Too wide even without decimals: the extreme value of the width, so that
    // the key still sorts after (or before) every value that fits.
    std::memset(out, '9', w);
    if (negative && w > 0)
        out[0] = '-';
    return false;
}

}  // namespace

// `value` must not point into `out`, which is overwritten with blanks before the value is read.
bool KeyExpr::formatNumber(std::string_view value, int width, int decimals, std::string& out) {
    out.assign(static_cast<std::size_t>(width), ' ');
    return formatInto(value, width, decimals, out.data());
}

bool KeyExpr::evaluate(std::span<const std::uint8_t> record, std::uint8_t* out) const {
    if (record.size() < static_cast<std::size_t>(requiredRecordLength_))
        throw TableError(ErrorCode::InvalidArgument,
                         "record of " + std::to_string(record.size()) + " bytes for key \"" +
                             text_ + "\", which needs " + std::to_string(requiredRecordLength_));
    bool fits = true;
    char number[kMaxStrWidth];
    for (const auto& s : segments_) {
        const std::uint8_t* src = record.data() + s.offset;
        if (s.kind == Segment::Kind::Number) {
            std::string_view stored(reinterpret_cast<const char*>(src),
                                    static_cast<std::size_t>(s.fieldLength));
            // formatInto() stands first so that it runs even when an earlier number did not fit;
            // the other way round, && would skip it and leave stale bytes in `number`.
            fits = formatInto(stored, s.width, s.decimals, number) && fits;
            src = reinterpret_cast<const std::uint8_t*>(number);
        }
        // Applied after `src` may have moved to the formatted text, so a slice of STR() counts
        // from the start of that text and not from the stored field.
        src += s.from;
        if (s.upper) {
            for (int i = 0; i < s.length; ++i)
                out[i] = static_cast<std::uint8_t>(os::upperCp1252(static_cast<char>(src[i])));
        } else {
            std::memcpy(out, src, static_cast<std::size_t>(s.length));
        }
        out += s.length;
    }
    return fits;
}

// Returns the key alone; whether every number fit is known only from the overload that writes into
// a buffer.
std::string KeyExpr::evaluate(std::span<const std::uint8_t> record) const {
    std::string key(static_cast<std::size_t>(keyLength_), '\0');
    evaluate(record, reinterpret_cast<std::uint8_t*>(key.data()));
    return key;
}

}  // namespace korvex::table
