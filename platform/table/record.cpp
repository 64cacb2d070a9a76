/*
 * Places the fields of a table record one after the other, then reads and writes their values as
 * padded text inside one flat byte buffer. A Layout is built from a caller's schema or from header
 * fields, and every later offset comes from it. Byte 0 is the deletion mark, so fields start at
 * offset 1. A Record either owns its bytes or reads them in place through a view; setters check
 * the value first, then fetch the buffer through mutableData(), which ends the view. RawField and
 * NumberField copy a field's position out of the layout to read rows without a Record.
 */
#include "platform/table/record.h"

#include <algorithm>
#include <cstring>

#include "platform/os/case_fold.h"
#include "platform/table/errors.h"

namespace korvex::table {
namespace {

// True for an empty text as well, since all_of over nothing holds.
bool allBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

[[noreturn]] void throwNotNumeric(const std::string& name) {
    throw TableError(ErrorCode::InvalidArgument, "field " + name + " is not numeric");
}

}  // namespace

namespace detail {

// Fallback for forms readPlainNumber turns down. A result with fewer decimals than the field is
// widened, as the inline readers do with their times-ten loop: 1.5 in a field with 2 decimals
// becomes 1.50. Extra decimals are kept, so the caller must rescale if it needs the field's own
// scale.
std::optional<Decimal> readOtherNumber(std::string_view stored, int decimals) {
    auto d = Decimal::parse(stored);
    if (d && d->scale() < decimals)
        return d->rescaled(decimals);
    return d;
}

// Shared by Record and NumberField, so both report a damaged field with the same code and wording.
void throwDamagedField(const std::string& name, const char* what) {
    throw TableError(ErrorCode::NotATable, "field " + name + " holds " + what + ": damaged record");
}

}  // namespace detail

// Returns the reason instead of throwing, because the two callers raise different codes:
// InvalidArgument for a schema, NotATable for a header. The setters and getters rely on the fixed
// widths enforced here (8 for a date, 1 for a logical, 10 for a memo) and do not check them again.
std::string checkFieldDef(const FieldDef& def, bool fromHeader) {
    const int len = def.length, dec = def.decimals;
    switch (def.type) {
        case FieldType::Character:
            if (len < 1 || len > 254)
                return "a character field is 1 to 254 wide";
            if (dec != 0)
                return "a character field has no decimals";
            return {};
        case FieldType::Numeric:
        case FieldType::Float:
            if (len < 1 || len > 20)
                return "a numeric field is 1 to 20 wide";
            // Decimals need the point and at least one more place.
            if (dec < 0 || (dec > 0 && dec > len - (fromHeader ? 1 : 2)))
                return "too many decimals for the width";
            return {};
        case FieldType::Date:
            return len == 8 && dec == 0 ? std::string() : "a date field is 8 wide";
        case FieldType::Logical:
            return len == 1 && dec == 0 ? std::string() : "a logical field is 1 wide";
        case FieldType::Memo:
            return len == 10 && dec == 0 ? std::string() : "a memo field is 10 wide";
    }
    // A type holding none of the listed values ends here, so it is refused before any record is
    // laid out with it.
    return "unknown field type";
}

std::shared_ptr<const Layout> Layout::fromSchema(const Schema& schema) {
    if (schema.empty())
        throw TableError(ErrorCode::InvalidArgument, "a table needs a field");
    if (schema.size() > 255)
        throw TableError(ErrorCode::InvalidArgument, "too many fields");
    std::vector<FieldLayout> fields;
    // Offset 0 belongs to the deletion mark. After the loop the running offset is also the record
    // length: widths 10 and 8 give offsets 1 and 11 and a length of 19.
    int offset = 1;
    for (const FieldDef& d : schema) {
        FieldDef def = d;
        // Folded before the checks, so lower-case letters are accepted and the stored name matches
        // what find() looks up. The error below quotes the name as the caller wrote it.
        def.name = os::upperAscii(def.name);
        bool nameOk =
            !def.name.empty() && def.name.size() <= 10 && def.name[0] >= 'A' && def.name[0] <= 'Z';
        for (char c : def.name)
            nameOk = nameOk && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!nameOk)
            throw TableError(ErrorCode::InvalidArgument,
                             "field name \"" + d.name + "\" is not valid");
        if (std::string why = checkFieldDef(def); !why.empty())
            throw TableError(ErrorCode::InvalidArgument, "field " + def.name + ": " + why);
        fields.push_back({def, offset});
        offset += def.length;
    }
    if (offset > 65535)
        throw TableError(ErrorCode::InvalidArgument, "record too long");
    auto layout = std::make_shared<Layout>();
    layout->fields_ = std::move(fields);
    layout->recordLength_ = offset;
    for (size_t i = 0; i < layout->fields_.size(); ++i) {
        const FieldLayout& f = layout->fields_[i];
        // emplace leaves an existing key alone and reports false, which is how a repeated name
        // shows up. As names are already folded, "Total" and "TOTAL" collide.
        if (!layout->byName_.emplace(f.def.name, static_cast<int>(i)).second)
            throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " given twice");
        layout->hasMemo_ = layout->hasMemo_ || f.def.type == FieldType::Memo;
    }
    return layout;
}

// Offsets are worked out anew from the widths, so whatever the caller left in FieldLayout::offset
// is overwritten. Names are folded and must differ, but the spelling rules of fromSchema are not
// applied to them.
std::shared_ptr<const Layout> Layout::fromFields(std::vector<FieldLayout> fields) {
    auto layout = std::make_shared<Layout>();
    int offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldLayout& f = fields[i];
        f.def.name = os::upperAscii(f.def.name);
        if (std::string why = checkFieldDef(f.def, true); !why.empty())
            throw TableError(ErrorCode::NotATable, "field " + f.def.name + ": " + why);
        f.offset = offset;
        offset += f.def.length;
        if (!layout->byName_.emplace(f.def.name, static_cast<int>(i)).second)
            throw TableError(ErrorCode::NotATable, "field " + f.def.name + " appears twice");
        layout->hasMemo_ = layout->hasMemo_ || f.def.type == FieldType::Memo;
    }
    layout->fields_ = std::move(fields);
    layout->recordLength_ = offset;
    return layout;
}

// The keys of byName_ are in upper case, so folding the argument is what makes the lookup ignore
// case.
int Layout::find(std::string_view name) const {
    auto it = byName_.find(os::upperAscii(name));
    return it == byName_.end() ? -1 : it->second;
}

int Layout::index(std::string_view name) const {
    int i = find(name);
    if (i < 0)
        throw TableError(ErrorCode::NotFound, "no field " + std::string(name));
    return i;
}

Schema Layout::schema() const {
    Schema s;
    for (const FieldLayout& f : fields_)
        s.push_back(f.def);
    return s;
}

bool isValidDate(std::string_view s) {
    if (s.size() != 8)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // Reads n digits from a position; it has no check of its own and counts on the loop above
    // having refused anything but digits.
    auto num = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    int y = num(0, 4), m = num(4, 2), d = num(6, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 20000229 is valid, 19000229 is not.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// A null layout gives a record of no bytes. Otherwise the buffer takes its full length here and
// keeps it through all setters, which only overwrite in place.
Record::Record(std::shared_ptr<const Layout> layout)
    : layout_(std::move(layout)),
      bytes_(layout_ ? static_cast<size_t>(layout_->recordLength()) : 0, ' ') {}

// o.bytes() reads through the view if there is one, and view_ starts as null here, so the copy
// owns its bytes and does not depend on the scan's block.
Record::Record(const Record& o) : layout_(o.layout_), bytes_(o.bytes()) {}

Record& Record::operator=(const Record& o) {
    if (this != &o) {
        layout_ = o.layout_;
        bytes_.assign(o.bytes());
        view_ = nullptr;
    }
    return *this;
}

// Unlike a copy, a move hands the view on: the new record still reads the same outside bytes,
// which must stay alive as long as it does.
Record::Record(Record&& o) noexcept
    : layout_(std::move(o.layout_)), bytes_(std::move(o.bytes_)), view_(o.view_) {
    o.view_ = nullptr;
}

Record& Record::operator=(Record&& o) noexcept {
    if (this != &o) {
        layout_ = std::move(o.layout_);
        bytes_ = std::move(o.bytes_);
        view_ = o.view_;
        o.view_ = nullptr;
    }
    return *this;
}

// Every setter gets its buffer here. The whole record is copied in, not just the field, because
// the setter changes a few bytes and the rest must still be right once the view is gone. A second
// call within one setter finds no view and copies nothing.
char* Record::mutableData() {
    if (view_) {
        std::memcpy(bytes_.data(), view_, bytes_.size());
        view_ = nullptr;
    }
    return bytes_.data();
}

// The length is checked before anything changes, so a refused call leaves the record as it was.
// The view can be dropped without copying it in, since every byte is replaced.
void Record::assign(std::string_view bytes) {
    if (bytes.size() != bytes_.size())
        throw TableError(ErrorCode::InvalidArgument, "record of the wrong length");
    view_ = nullptr;
    std::memcpy(bytes_.data(), bytes.data(), bytes.size());
}

void Record::clear() {
    view_ = nullptr;
    // Covers byte 0 too, which removes the deletion mark.
    std::fill(bytes_.begin(), bytes_.end(), ' ');
}

void Record::noSuchField(int field) const {
    throw TableError(ErrorCode::NotFound, "no field number " + std::to_string(field));
}

void Record::damaged(int field, const char* what) const {
    detail::throwDamagedField(at(field).def.name, what);
}

// Names the field with its type, width and, when not zero, its decimals. Setters call it before
// touching the buffer, which keeps the old value on failure.
void Record::doesNotFit(int field, const std::string& what) const {
    const FieldDef& d = at(field).def;
    throw TableError(ErrorCode::ValueDoesNotFit,
                     "value " + what + " does not fit field " + d.name + " (" +
                         static_cast<char>(d.type) + " " + std::to_string(d.length) +
                         (d.decimals ? "," + std::to_string(d.decimals) : std::string()) + ")");
}

bool Record::isBlank(int field) const {
    return allBlank(raw(field));
}

// Numbers, dates and logicals go through their typed getters, so damaged bytes throw here instead
// of coming back as text. A blank logical gives "F" and a blank number gives zero; isBlank() tells
// these apart from stored values.
std::string Record::getString(int field) const {
    switch (at(field).def.type) {
        case FieldType::Numeric:
        case FieldType::Float:
            return getDecimal(field).toString();
        case FieldType::Date:
            return getDate(field);
        case FieldType::Logical:
            return getBool(field) ? "T" : "F";
        case FieldType::Character:
        case FieldType::Memo:
            break;
    }
    return std::string(raw(field));
}

void Record::notNumeric(int field) const {
    throwNotNumeric(at(field).def.name);
}

Decimal Record::otherDecimal(int field) const {
    auto d = detail::readOtherNumber(raw(field), at(field).def.decimals);
    if (!d)
        damaged(field, "no number");
    return *d;
}

bool Record::getBool(int field) const {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Logical)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not logical");
    // Reading the first byte is enough and within bounds, as checkFieldDef allows a logical only
    // at width 1. A blank or '?' counts as false.
    switch (raw(field)[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
        case ' ':
        case '?':
            return false;
        default:
            damaged(field, "no logical value");
    }
}

std::string Record::getDate(int field) const {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Date)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not a date");
    std::string_view r = raw(field);
    if (allBlank(r))
        return {};
    // Only digits are required on reading; the calendar check is made in setDate.
    for (char c : r)
        if (c < '0' || c > '9')
            damaged(field, "no date");
    return std::string(r);
}

std::uint32_t Record::memoBlock(int field) const {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Memo)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not a memo");
    // A blank pointer leaves nothing to loop over and gives 0, the number for no memo. A blank
    // between digits is refused like any other non-digit.
    std::string_view r = trim(raw(field));
    std::uint64_t block = 0;
    for (char c : r) {
        if (c < '0' || c > '9')
            throw TableError(ErrorCode::MemoDamaged,
                             "memo pointer of " + f.def.name + " is damaged");
        block = block * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so block is at most 32 bits wide before the next multiplication
        // and the 64-bit sum cannot wrap. Ten digits can exceed the range: 4294967295 is accepted,
        // 4294967296 is not.
        if (block > 0xFFFFFFFFu)
            throw TableError(ErrorCode::MemoDamaged,
                             "memo pointer of " + f.def.name + " is damaged");
    }
    return static_cast<std::uint32_t>(block);
}

// A blank field does not become a Null value: a number reads as zero and a logical as false.
Value Record::get(int field) const {
    switch (at(field).def.type) {
        case FieldType::Numeric:
        case FieldType::Float:
            return Value::number(getDecimal(field));
        case FieldType::Date:
            return Value::date(getDate(field));
        case FieldType::Logical:
            return Value::logical(getBool(field));
        case FieldType::Character:
        case FieldType::Memo:
            break;
    }
    return Value::text(std::string(raw(field)));
}

void Record::setBlank(int field) {
    const FieldLayout& f = at(field);
    std::memset(mutableData() + f.offset, ' ', static_cast<size_t>(f.def.length));
}

void Record::setString(int field, std::string_view value) {
    const FieldLayout& f = at(field);
    switch (f.def.type) {
        case FieldType::Character: {
            size_t width = static_cast<size_t>(f.def.length);
            // Only what lies beyond the width matters. In a field 3 wide, "ABC  " is stored as
            // "ABC", while "ABCD" is refused.
            if (value.size() > width && !allBlank(value.substr(width)))
                doesNotFit(field, "\"" + std::string(value) + "\"");
            size_t n = std::min(value.size(), width);
            std::memcpy(mutableData() + f.offset, value.data(), n);
            std::memset(mutableData() + f.offset + n, ' ', width - n);
            return;
        }
        case FieldType::Numeric:
        case FieldType::Float: {
            auto d = Decimal::parse(value);
            if (!d)
                doesNotFit(field, "\"" + std::string(value) + "\" (not a number)");
            setDecimal(field, *d);
            return;
        }
        // Outer blanks are trimmed first, so a text of blanks arrives empty and setDate stores the
        // empty date.
        case FieldType::Date:
            setDate(field, trim(value));
            return;
        case FieldType::Logical: {
            std::string_view v = trim(value);
            if (v.empty()) {
                setBlank(field);
                return;
            }
            // Only the single letters are taken; "TRUE" is refused, and so is '?', although
            // getBool reads it.
            if (v.size() == 1) {
                char c = v[0];
                if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
                    return setBool(field, true);
                if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
                    return setBool(field, false);
            }
            doesNotFit(field, "\"" + std::string(value) + "\"");
        }
        case FieldType::Memo:
            break;
    }
    throw TableError(ErrorCode::InvalidArgument,
                     "memo field " + f.def.name + " is written through its table");
}

void Record::setDecimal(int field, const Decimal& value) {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Numeric && f.def.type != FieldType::Float)
        throwNotNumeric(f.def.name);
    // Rounding comes before the width test, so it is the rounded text that must fit. 12.5 in a
    // field 6 wide with 2 decimals becomes "12.50" with one blank before it.
    std::string text = value.rescaled(f.def.decimals).toString();
    size_t width = static_cast<size_t>(f.def.length);
    if (text.size() > width) {
        // ".50" still says 0.50 in a field one place too narrow for "0.50".
        if (text.rfind("0.", 0) == 0)
            text.erase(0, 1);
        else if (text.rfind("-0.", 0) == 0)
            text.erase(1, 1);
    }
    // Still too long means digits would be lost, so the value is refused. The message shows the
    // value as given, before rounding.
    if (text.size() > width)
        doesNotFit(field, value.toString());
    std::memset(mutableData() + f.offset, ' ', width - text.size());
    std::memcpy(mutableData() + f.offset + (width - text.size()), text.data(), text.size());
}

// The type is not checked here; setDecimal refuses a field that is not numeric.
void Record::setDouble(int field, double value) {
    setDecimal(field, Decimal::fromDouble(value, at(field).def.decimals));
}

void Record::setBool(int field, bool value) {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Logical)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not logical");
    mutableData()[f.offset] = value ? 'T' : 'F';
}

void Record::setDate(int field, std::string_view yyyymmdd) {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Date)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not a date");
    if (yyyymmdd.empty())
        return setBlank(field);
    if (!isValidDate(yyyymmdd))
        doesNotFit(field, "\"" + std::string(yyyymmdd) + "\" (not a date)");
    // The 8 is both the length isValidDate has just confirmed and the only width checkFieldDef
    // allows for a date.
    std::memcpy(mutableData() + f.offset, yyyymmdd.data(), 8);
}

void Record::set(int field, const Value& value) {
    const FieldLayout& f = at(field);
    // Comes before the switch so that even Null is refused; otherwise it would blank the pointer
    // through setBlank.
    if (f.def.type == FieldType::Memo)
        throw TableError(ErrorCode::InvalidArgument,
                         "memo field " + f.def.name + " is written through its table");
    switch (value.kind()) {
        case Value::Kind::Null:
            return setBlank(field);
        // The field's type decides how the text is read, so "12.5" is parsed in a numeric field
        // and padded in a character field. Numbers and logicals get no such conversion: setDecimal
        // and setBool refuse fields of another type.
        case Value::Kind::Text:
            return setString(field, value.asText());
        case Value::Kind::Number:
            return setDecimal(field, value.asNumber());
        case Value::Kind::Date:
            // A character field takes a date as its plain text, under the same width rule as any
            // text.
            if (f.def.type == FieldType::Character)
                return setString(field, value.asText());
            return setDate(field, value.asText());
        case Value::Kind::Logical:
            return setBool(field, value.asLogical());
    }
}

void Record::setMemoBlock(int field, std::uint32_t block) {
    const FieldLayout& f = at(field);
    if (f.def.type != FieldType::Memo)
        throw TableError(ErrorCode::InvalidArgument, "field " + f.def.name + " is not a memo");
    // No memo is stored as blanks rather than "0", and memoBlock reads them back as 0.
    if (block == 0)
        return setBlank(field);
    std::string text = std::to_string(block);
    // The largest 32-bit number has 10 digits, exactly the memo width, so the subtraction cannot
    // go below zero. Block 42 is stored as eight blanks and "42".
    std::memset(mutableData() + f.offset, ' ', 10 - text.size());
    std::memcpy(mutableData() + f.offset + (10 - text.size()), text.data(), text.size());
}

namespace {

// Bounds check for the readers, which have a layout but no Record. It runs once at construction,
// and reading rows afterwards relies on it.
const FieldLayout& fieldOf(const Layout& layout, int field) {
    if (field < 0 || static_cast<std::size_t>(field) >= layout.fields().size())
        throw TableError(ErrorCode::NotFound, "no field number " + std::to_string(field));
    return layout.fields()[static_cast<std::size_t>(field)];
}

}  // namespace

// Position and width are copied, so the reader keeps no reference to the layout. It fits only rows
// of that same layout, as of() does not check the row's length.
RawField::RawField(const Layout& layout, int field) {
    const FieldLayout& f = fieldOf(layout, field);
    offset_ = static_cast<std::size_t>(f.offset);
    length_ = static_cast<std::size_t>(f.def.length);
}

// The type is checked once here so that value() and units() need not test it per row. The name is
// copied for otherValue's error message.
NumberField::NumberField(const Layout& layout, int field) {
    const FieldLayout& f = fieldOf(layout, field);
    if (f.def.type != FieldType::Numeric && f.def.type != FieldType::Float)
        throwNotNumeric(f.def.name);
    offset_ = static_cast<std::size_t>(f.offset);
    length_ = static_cast<std::size_t>(f.def.length);
    decimals_ = f.def.decimals;
    name_ = f.def.name;
}

// Slow path of value() and units(), for forms the inline reader refuses; units() also comes here
// when more decimals are stored than the field has, and rescales the result itself.
Decimal NumberField::otherValue(std::string_view row) const {
    auto d = detail::readOtherNumber(row.substr(offset_, length_), decimals_);
    if (!d)
        detail::throwDamagedField(name_, "no number");
    return *d;
}

}  // namespace korvex::table
