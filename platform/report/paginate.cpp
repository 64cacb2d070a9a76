/*
 * Turns a layout and its rows into pages of plain text lines. Binder first resolves the field and
 * column names to indexes and throws the mismatches together, so Writer can use the resulting
 * BoundParts without checking again. Writer walks the rows in order, opening and closing groups
 * and adding sums, and hands finished lines to Pager, which decides where a page ends and repeats
 * the current context on the next. Page headers go in last, because {pages} is known only then;
 * their lines are taken off the capacity beforehand.
 */
#include "platform/report/paginate.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace korvex::report {

namespace {

using Lookup = std::function<std::optional<std::string>(const std::string&)>;

// Names between braces in a template; "{{" is a literal brace.
std::vector<std::string> placeholders(const std::string& tpl) {
    // Scans braces the way expand() does, so that the names checked before printing are the ones
    // looked up while printing: "{{a} {b}" yields just b.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        if (tpl[i] == '{') {
            if (i + 1 < tpl.size() && tpl[i + 1] == '{') {
                ++i;
                continue;
            }
            std::size_t end = tpl.find('}', i);
            // With no closing brace left, nothing further on can be a name; expand() prints such
            // an opening brace as it stands.
            if (end == std::string::npos) {
                break;
            }
            out.push_back(tpl.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return out;
}

// Replaces {name} by what `lookup` returns, or by nothing when it has no value, and turns a
// doubled brace into a single one. With page = 3, "{{{page}}}" becomes "{3}".
std::string expand(const std::string& tpl, const Lookup& lookup) {
    std::string out;
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        char c = tpl[i];
        if (c == '{' && i + 1 < tpl.size() && tpl[i + 1] == '{') {
            out += '{';
            ++i;
        } else if (c == '}' && i + 1 < tpl.size() && tpl[i + 1] == '}') {
            out += '}';
            ++i;
        } else if (c == '{' && tpl.find('}', i) != std::string::npos) {
            std::size_t end = tpl.find('}', i);
            out += lookup(tpl.substr(i + 1, end - i - 1)).value_or("");
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Pads by display width, not by bytes, since the text is UTF-8. When centring leaves an odd blank
// it goes to the right: 5 spare blanks become 2 before and 3 after.
std::string fit(const std::string& text, int width, Align align, bool keepWhole) {
    std::size_t w = static_cast<std::size_t>(width);
    std::string t = text;
    std::size_t len = displayWidth(t);
    if (len > w) {
        // A number is never cut: a wrong amount is worse than a ragged line.
        return keepWhole ? t : truncateToWidth(t, w);
    }
    std::size_t pad = w - len;
    switch (align) {
        case Align::Right:
            return spaces(pad) + t;
        case Align::Center:
            return spaces(pad / 2) + t + spaces(pad - pad / 2);
        default:
            return t + spaces(pad);
    }
}

// Expects bare digits: a sign or a decimal point would be counted as a digit. It works from the
// right, so 1234567 becomes 1,234,567 and 123 stays as it is.
std::string group3(const std::string& digits) {
    std::string out;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (n > 0 && n % 3 == 0) {
            out.insert(out.begin(), ',');
        }
        out.insert(out.begin(), *it);
        ++n;
    }
    return out;
}

// Sign and fraction are taken off before grouping and put back after: -1234.50 is split into "-",
// "1234" and ".50" and comes out as -1,234.50.
std::string formatNumber(const Decimal& d, int decimals, bool grouping) {
    std::string s = d.rescaled(decimals).toString();
    if (!grouping) {
        return s;
    }
    bool negative = !s.empty() && s.front() == '-';
    if (negative) {
        s.erase(0, 1);
    }
    // With no point, `point` is npos and substr(0, npos) takes the whole text as the integer part.
    std::size_t point = s.find('.');
    std::string intPart = s.substr(0, point);
    std::string rest = point == std::string::npos ? "" : s.substr(point);
    return (negative ? "-" : "") + group3(intPart) + rest;
}

// A column with its names resolved. `def` points into the layout. `scale` is the largest number of
// decimals among the fields, so adding them loses no digits; `decimals` applies when the figure is
// printed.
struct BoundColumn {
    const ColumnSpec* def;
    std::vector<std::size_t> fields;
    bool numeric = false;
    int decimals = 0;  // shown
    int scale = 0;     // of the sums
    Align align = Align::Left;
};

// A part ready to print. It owns neither `def` nor `rows`, so the layout and the datasets must
// outlive it. `columns`, `groupFields` and `groupSums` run parallel to the layout's columns and
// groups, and the sum lists hold positions in `columns`.
struct BoundPart {
    const PartSpec* def;
    const Dataset* rows;
    std::vector<BoundColumn> columns;
    std::vector<std::size_t> groupFields;
    std::vector<std::vector<std::size_t>> groupSums;  // column indexes
    std::vector<std::size_t> totalSums;
};

// Resolves names and collects what does not fit instead of stopping at the first problem, so that
// one message can list them all.
class Binder {
  public:
    Binder(const Layout& l, const ReportData& d, const Variables& v)
        : layout_(l), data_(d), vars_(v) {}

    std::vector<BoundPart> bind() {
        std::vector<BoundPart> parts;
        for (const HeaderLine& h : layout_.header) {
            for (const std::string* t : {&h.left, &h.center, &h.right}) {
                checkNames(*t, nullptr, {"page", "pages"}, "page header");
            }
        }
        if (const std::string& first = layout_.page.firstPageVariable; !first.empty()) {
            auto it = vars_.find(first);
            if (it == vars_.end() || it->second.kind() != Value::Kind::Number) {
                problem("firstpage names {" + first + "}, which is not a number handed to it");
            }
        }
        for (const PartSpec& p : layout_.parts) {
            parts.push_back(bindPart(p));
        }
        // Parts bound with gaps in them (no rows, a column short of a field) do not get past this
        // point, which is what lets Writer index without checks.
        if (!problems_.empty()) {
            std::string msg = "layout " + layout_.name + " does not fit its data:";
            for (const auto& p : problems_) {
                msg += "\n  " + p;
            }
            throw LayoutError(msg);
        }
        return parts;
    }

  private:
    void problem(std::string s) { problems_.push_back(std::move(s)); }

    // A name passes if it is a variable, one of the `reserved` words, or, when `rows` is given, a
    // field of that dataset. Callers pass null rows for text that belongs to no single row, such
    // as titles and totals.
    void checkNames(const std::string& tpl, const Dataset* rows, std::vector<std::string> reserved,
                    const std::string& where) {
        for (const std::string& name : placeholders(tpl)) {
            bool ok = vars_.count(name) > 0;
            for (const auto& r : reserved) {
                ok = ok || sameName(r, name);
            }
            if (!ok && rows) {
                ok = rows->columnIndex(name).has_value();
            }
            if (!ok) {
                problem(where + " names {" + name +
                        "}, which is neither a field nor a variable handed to it");
            }
        }
    }

    BoundPart bindPart(const PartSpec& p) {
        BoundPart b{&p, nullptr, {}, {}, {}, {}};
        std::string where = p.dataset.empty() ? "the current rows" : "dataset " + p.dataset;
        if (p.dataset.empty()) {
            b.rows = data_.current;
        } else if (auto it = data_.others.find(p.dataset); it != data_.others.end()) {
            b.rows = it->second;
        }
        // The checks below look names up in the rows, so this part ends here; bind() still goes on
        // to the next one.
        if (!b.rows) {
            problem(where + " is not handed to the report");
            return b;
        }
        for (const std::string& t : p.title) {
            checkNames(t, nullptr, {}, "title of " + where);
        }
        for (const ColumnSpec& c : p.columns) {
            BoundColumn bc{&c, {}, false, 0, 0, Align::Left};
            bool allNumbers = true;
            for (const std::string& f : c.fields) {
                auto idx = b.rows->columnIndex(f);
                if (!idx) {
                    problem("column " + c.id + " reads field " + f + ", which " + where + " lacks");
                    allNumbers = false;
                    continue;
                }
                bc.fields.push_back(*idx);
                const Column& col = b.rows->columns()[*idx];
                allNumbers = allNumbers && col.type == ColumnType::Number;
                bc.scale = std::max(bc.scale, col.decimals);
            }
            // The incomplete column is stored all the same, so that positions in b.columns go on
            // matching p.columns for sumIndexes below.
            if (bc.fields.size() != c.fields.size()) {
                b.columns.push_back(bc);
                continue;
            }
            bc.numeric = allNumbers;
            // A single text field is fine and prints as it is; several fields can only be added up
            // if they are numbers.
            if (c.fields.size() > 1 && !allNumbers) {
                problem("column " + c.id + " adds up fields that are not all numbers");
            }
            // Fields with 2 and 3 decimals give a scale of 3, and 3 decimals are shown unless the
            // layout sets its own number; 0 counts as set, -1 does not.
            bc.decimals = c.decimals >= 0 ? c.decimals : bc.scale;
            bc.align =
                c.align != Align::Default ? c.align : (bc.numeric ? Align::Right : Align::Left);
            b.columns.push_back(bc);
        }
        auto sumIndexes = [&](const std::vector<std::string>& ids) {
            std::vector<std::size_t> out;
            for (const std::string& id : ids) {
                for (std::size_t i = 0; i < p.columns.size(); ++i) {
                    if (sameName(p.columns[i].id, id)) {
                        // The size test keeps a column with a missing field, reported above, from
                        // being reported again as not a number.
                        if (!b.columns[i].numeric &&
                            b.columns[i].fields.size() == p.columns[i].fields.size()) {
                            problem("column " + id + " is summed but is not a number");
                        }
                        out.push_back(i);
                    }
                }
            }
            return out;
        };
        for (const GroupSpec& g : p.groups) {
            auto idx = b.rows->columnIndex(g.by);
            if (!idx) {
                problem("group breaks on field " + g.by + ", which " + where + " lacks");
            }
            // The 0 for a missing field just keeps the levels aligned; the problem recorded above
            // makes bind() throw before it is used.
            b.groupFields.push_back(idx.value_or(0));
            b.groupSums.push_back(sumIndexes(g.sums));
            // Group texts may name fields because they are expanded against a row: the group's
            // first for the header, its last for the footer.
            checkNames(g.header, b.rows, {"count"}, "group header");
            checkNames(g.footer, b.rows, {"count"}, "group footer");
        }
        b.totalSums = sumIndexes(p.totals.sums);
        checkNames(p.totals.label, nullptr, {"count"}, "totals");
        return b;
    }

    const Layout& layout_;
    const ReportData& data_;
    const Variables& vars_;
    std::vector<std::string> problems_;
};

// Fills pages up to `capacity` lines. The context is the set of lines copied to the top of a new
// page: column headings and the headers of the open groups. It takes up room on the page but does
// not count as body.
class Pager {
  public:
    explicit Pager(int capacity) : capacity_(capacity) {}

    void setContext(std::vector<PrintLine> ctx) { context_ = std::move(ctx); }
    std::vector<PrintLine>& context() { return context_; }

    // Emits a line, starting a new page first unless `keep` further lines fit
    // beside it (the lines that must not be parted from it).
    void emit(PrintLine line, int keep = 0) {
        // With a capacity of 60 and 58 lines used, keep = 1 still fits (58 + 1 + 1), while keep =
        // 2 starts a new page. The body test stops a page that holds nothing but context from
        // being left for another just like it, however large `keep` is.
        if (pages_.empty() || (used_ + 1 + keep > capacity_ && bodyOnPage_ > 0)) {
            newPage();
        }
        pages_.back().lines.push_back(std::move(line));
        ++used_;
        ++bodyOnPage_;
    }

    void breakPage() {
        // A page without body lines is as good as new, so asking for a break twice does not leave
        // an empty page between.
        if (!pages_.empty() && bodyOnPage_ > 0) {
            newPage();
        }
    }

    std::vector<Page> take() {
        // A document has at least one page, so the page headers have somewhere to go even if
        // nothing was emitted.
        if (pages_.empty()) {
            newPage();
        }
        return std::move(pages_);
    }

  private:
    void newPage() {
        pages_.emplace_back();
        used_ = 0;
        bodyOnPage_ = 0;
        // The context is copied as it stands at this moment, so callers must update it before the
        // emit() or breakPage() that may open a page.
        for (const PrintLine& l : context_) {
            pages_.back().lines.push_back(l);
            ++used_;
        }
    }

    int capacity_;
    int used_ = 0;
    int bodyOnPage_ = 0;
    std::vector<PrintLine> context_;
    std::vector<Page> pages_;
};

// Writes bound parts into a document. It trusts the indexes and types Binder has checked and reads
// the rows through them.
class Writer {
  public:
    Writer(const Layout& l, const Variables& v) : layout_(l), vars_(v) {}

    Document run(const std::vector<BoundPart>& parts) {
        // Room is set aside for the page header lines, which addPageHeaders() inserts later: 64
        // lines with a header of 3 leave 61 for the pager.
        int capacity = layout_.page.lines - static_cast<int>(layout_.header.size());
        Pager pager(capacity);
        // The parts share one pager, so a part goes on below the previous one on the same page
        // unless it asks for a new page.
        for (const BoundPart& part : parts) {
            writePart(pager, part);
        }
        Document doc{layout_.name, layout_.page, pager.take()};
        addPageHeaders(doc);
        return doc;
    }

  private:
    // The number of the first page: the whole part of the layout's firstpage
    // variable, or 1 when it is 0 or less, or when the layout names none.
    std::int64_t firstPage() const {
        const std::string& name = layout_.page.firstPageVariable;
        auto it = name.empty() ? vars_.end() : vars_.find(name);
        if (it == vars_.end() || it->second.kind() != Value::Kind::Number) {
            return 1;
        }
        const Decimal& d = it->second.asNumber();
        std::int64_t whole = d.units;
        // Drops the decimals one at a time: 12.90 is 1290 units with 2 decimals and goes 129, 12.
        // Division truncates, so 0.90 ends as 0 and the numbering falls back to 1.
        for (int k = 0; k < d.decimals; ++k) {
            whole /= 10;
        }
        return whole > 0 ? whole : 1;
    }

    std::optional<std::string> variable(const std::string& name) const {
        if (auto it = vars_.find(name); it != vars_.end()) {
            return it->second.display();
        }
        return std::nullopt;
    }

    std::string cellText(const BoundPart& p, const BoundColumn& c, std::size_t row) const {
        // Taking the first field is enough: bind() refuses a column of several fields that are not
        // all numbers.
        if (!c.numeric) {
            return p.rows->value(row, c.fields.front()).display();
        }
        return formatNumber(columnValue(p, c, row), c.decimals, c.def->grouping);
    }

    // Adds or subtracts the fields by sign at the column's full scale: 100.00 and 16.00 with signs
    // +1 and -1 give 84.00. Group and total sums are built from this value and not from the
    // printed text, so showing fewer decimals does not change them.
    Decimal columnValue(const BoundPart& p, const BoundColumn& c, std::size_t row) const {
        Decimal sum{0, c.scale};
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            Value v = p.rows->value(row, c.fields[i]);
            if (v.isNull()) {
                continue;  // a missing amount adds nothing
            }
            sum = c.def->signs[i] > 0 ? sum + v.asNumber() : sum - v.asNumber();
        }
        return sum;
    }

    // Columns from `from` on, each at its place; `cells` has one text per column.
    std::string compose(const BoundPart& p, const std::vector<std::string>& cells,
                        std::size_t from = 0) const {
        // `cells` is indexed by column position even when `from` is not 0, so it needs an entry
        // for the skipped columns too. A number wider than its column is kept whole and pushes the
        // rest of the line to the right.
        std::string line;
        for (std::size_t i = from; i < p.columns.size(); ++i) {
            if (i > from) {
                line += spaces(layout_.page.gap);
            }
            const BoundColumn& c = p.columns[i];
            line += fit(cells[i], c.def->width, c.align, c.numeric);
        }
        return line;
    }

    // Where a column starts if the ones before it keep to their widths: with widths 10 and 8 and a
    // gap of 1, column 2 starts at 20.
    std::size_t columnX(const BoundPart& p, std::size_t index) const {
        std::size_t x = 0;
        for (std::size_t i = 0; i < index; ++i) {
            x += p.columns[i].def->width + layout_.page.gap;
        }
        return x;
    }

    // A label at the left and the sums under their columns.
    std::string sumLine(const BoundPart& p, const std::string& label,
                        const std::vector<std::size_t>& sumCols,
                        const std::vector<Decimal>& sums) const {
        // With no sums to line up, the label has the whole line and is not cut to a column.
        if (sumCols.empty()) {
            return rtrim(label);
        }
        std::vector<std::string> cells(p.columns.size());
        std::size_t first = p.columns.size();
        for (std::size_t k = 0; k < sumCols.size(); ++k) {
            std::size_t i = sumCols[k];
            cells[i] = formatNumber(sums[k], p.columns[i].decimals, p.columns[i].def->grouping);
            first = std::min(first, i);
        }
        // The label gets the space left of the first summed column, less one gap. If that column
        // starts at 20 and the gap is 1, the label is cut or padded to 19 and one blank follows.
        // If it starts at 0 there is no such space and the sums stand alone.
        std::size_t x = columnX(p, first);
        std::string head =
            x == 0 ? ""
                   : fit(label, static_cast<int>(x - std::min<std::size_t>(x, layout_.page.gap)),
                         Align::Left, false) +
                         spaces(std::min<std::size_t>(x, layout_.page.gap));
        return rtrim(head + compose(p, cells, first));
    }

    // Returns two lines, the headings and a rule of dashes as wide as each column. Unlike a
    // figure, a heading too long for its column is cut.
    std::vector<PrintLine> headings(const BoundPart& p) const {
        std::vector<std::string> cells;
        std::string rule;
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            cells.push_back(p.columns[i].def->heading);
        }
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            if (i > 0) {
                rule += spaces(layout_.page.gap);
            }
            rule += std::string(p.columns[i].def->width, '-');
        }
        // Headings of number columns sit over their figures.
        std::string line;
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            if (i > 0) {
                line += spaces(layout_.page.gap);
            }
            line += fit(cells[i], p.columns[i].def->width, p.columns[i].align, false);
        }
        return {{LineKind::ColumnHeader, rtrim(line)}, {LineKind::ColumnHeader, rule}};
    }

    void writePart(Pager& pager, const BoundPart& p) {
        const PartSpec& def = *p.def;
        // Must come before breakPage(), or the new page would open with the headings and group
        // headers of the previous part.
        pager.setContext({});
        if (def.newPage) {
            pager.breakPage();
        }
        auto heads = headings(p);
        // Titles and headings stay together with the first line below them: a title and two
        // heading lines are emitted with keep 3, 2 and 1.
        int together = static_cast<int>(def.title.size() + heads.size());
        for (const std::string& t : def.title) {
            pager.emit({LineKind::PartTitle,
                        rtrim(expand(t, [&](const std::string& n) { return variable(n); }))},
                       --together + 1);
        }
        for (const PrintLine& h : heads) {
            pager.emit(h, --together + 1);
        }
        // Set only after the headings are emitted as ordinary lines; set earlier, a page opened by
        // them would show them twice.
        pager.setContext(heads);

        const std::size_t levels = def.groups.size();
        // A group without details hides the rows of every group inside it too.
        const bool details = std::all_of(def.groups.begin(), def.groups.end(),
                                         [](const GroupSpec& g) { return g.details; });
        std::vector<std::vector<Decimal>> groupSums(levels);
        std::vector<std::size_t> groupCount(levels, 0);
        std::vector<Decimal> totals;
        for (std::size_t i : p.totalSums) {
            totals.push_back(Decimal{0, p.columns[i].scale});
        }
        std::size_t rows = p.rows->rowCount();
        // Context size before each level's header, to drop it when the group ends.
        std::vector<std::size_t> levelMark(levels, heads.size());

        // `count` comes before a field of that name, and a field before a variable. Row and count
        // are captured by value because the returned lambda outlives the call that received them.
        auto rowLookup = [&](std::size_t row, std::size_t count) {
            return [&, row, count](const std::string& n) -> std::optional<std::string> {
                if (sameName(n, "count")) {
                    return std::to_string(count);
                }
                if (auto idx = p.rows->columnIndex(n)) {
                    return p.rows->value(row, *idx).display();
                }
                return variable(n);
            };
        };

        // Closes levels from the innermost out to `from`. Fields in a footer are read from
        // `lastRow`, the last row of the group that is ending and not the one that broke it.
        auto closeGroups = [&](std::size_t from, std::size_t lastRow) {
            for (std::size_t g = levels; g-- > from;) {
                const GroupSpec& gs = def.groups[g];
                // Dropped before the footer is emitted, so that if the footer opens a page, the
                // ending group's header is not repeated there while the headers of the outer
                // groups still are.
                pager.context().resize(levelMark[g]);
                if (!gs.footer.empty() || !gs.sums.empty()) {
                    std::string label = expand(gs.footer, rowLookup(lastRow, groupCount[g]));
                    pager.emit(
                        {LineKind::GroupFooter, sumLine(p, label, p.groupSums[g], groupSums[g])});
                }
            }
        };

        for (std::size_t r = 0; r < rows; ++r) {
            // The outermost group whose key changed at this row.
            std::size_t changed = levels;
            // Stops at the outermost change, which reopens the levels inside it even if their keys
            // are equal: after (A,1) and (A,2), a row (B,2) changes at level 0. Only neighbouring
            // rows are compared, so rows of one group must arrive together; a key that comes back
            // later opens a new group.
            for (std::size_t g = 0; g < levels; ++g) {
                if (r == 0 || !(p.rows->value(r, p.groupFields[g]) ==
                                p.rows->value(r - 1, p.groupFields[g]))) {
                    changed = g;
                    break;
                }
            }
            if (changed < levels) {
                if (r > 0) {
                    closeGroups(changed, r - 1);
                }
                for (std::size_t g = changed; g < levels; ++g) {
                    const GroupSpec& gs = def.groups[g];
                    // The first row is left out so that the first group stays under the part's
                    // title and headings.
                    if (gs.newPage && r > 0) {
                        pager.breakPage();
                    }
                    groupSums[g].clear();
                    for (std::size_t i : p.groupSums[g]) {
                        groupSums[g].push_back(Decimal{0, p.columns[i].scale});
                    }
                    // Counted ahead because a header may print {count} before the group's rows
                    // have been walked.
                    groupCount[g] = countGroup(p, r, g);
                    levelMark[g] = pager.context().size();
                    if (!gs.header.empty()) {
                        PrintLine h{LineKind::GroupHeader,
                                    rtrim(expand(gs.header, rowLookup(r, groupCount[g])))};
                        // Keep the header with the inner headers and one detail line.
                        pager.emit(h, static_cast<int>(levels - 1 - g) + 1);
                        // Added after the emit; otherwise a page opened by the header itself would
                        // show it once from the context and once as a line.
                        pager.context().push_back(h);
                    }
                }
            }
            if (details) {
                std::vector<std::string> cells;
                for (const BoundColumn& c : p.columns) {
                    cells.push_back(cellText(p, c, r));
                }
                pager.emit({LineKind::Detail, rtrim(compose(p, cells))});
            }
            // Runs whether or not details are printed, so a summary has the same sums as a full
            // listing.
            for (std::size_t g = 0; g < levels; ++g) {
                for (std::size_t k = 0; k < p.groupSums[g].size(); ++k) {
                    groupSums[g][k] =
                        groupSums[g][k] + columnValue(p, p.columns[p.groupSums[g][k]], r);
                }
            }
            for (std::size_t k = 0; k < p.totalSums.size(); ++k) {
                totals[k] = totals[k] + columnValue(p, p.columns[p.totalSums[k]], r);
            }
        }
        // No later row breaks the last groups, so they are closed here. An empty dataset has
        // opened none, yet its totals line is still printed, with zero sums and a count of 0.
        if (rows > 0) {
            closeGroups(0, rows - 1);
        }
        pager.setContext(heads);
        if (def.totals.present) {
            std::string label =
                expand(def.totals.label, [&](const std::string& n) -> std::optional<std::string> {
                    if (sameName(n, "count")) {
                        return std::to_string(rows);
                    }
                    return variable(n);
                });
            pager.emit({LineKind::Total, sumLine(p, label, p.totalSums, totals)});
        }
    }

    // Rows from `r` on that stay in the same group at level `g`.
    std::size_t countGroup(const BoundPart& p, std::size_t r, std::size_t g) const {
        // Starts at 1 for row `r` itself. The outer levels are compared too, so an inner group
        // ends where an outer one does: with (A,1), (A,1), (B,1), level 1 counts 2 from row 0.
        std::size_t n = 1;
        for (std::size_t k = r + 1; k < p.rows->rowCount(); ++k, ++n) {
            for (std::size_t lvl = 0; lvl <= g; ++lvl) {
                if (!(p.rows->value(k, p.groupFields[lvl]) ==
                      p.rows->value(r, p.groupFields[lvl]))) {
                    return n;
                }
            }
        }
        return n;
    }

    // Runs once the pages are final. {page} starts at the firstpage number while {pages} is the
    // plain count: starting at 7, three pages are numbered 7, 8 and 9, and {pages} is 3 on all of
    // them.
    void addPageHeaders(Document& doc) const {
        const std::size_t width = static_cast<std::size_t>(layout_.page.width);
        std::string pages = std::to_string(doc.pages.size());
        const std::int64_t first = firstPage();
        for (std::size_t i = 0; i < doc.pages.size(); ++i) {
            std::string number = std::to_string(first + static_cast<std::int64_t>(i));
            auto lookup = [&](const std::string& n) -> std::optional<std::string> {
                if (sameName(n, "page")) {
                    return number;
                }
                if (sameName(n, "pages")) {
                    return pages;
                }
                return variable(n);
            };
            std::vector<PrintLine> head;
            for (const HeaderLine& h : layout_.header) {
                std::string left = expand(h.left, lookup);
                std::string center = expand(h.center, lookup);
                std::string right = expand(h.right, lookup);
                std::string line = left;
                if (!center.empty()) {
                    // On a width of 100, a centre text of 20 starts at 40. If the left text
                    // already reaches that far, one blank parts them and the centre moves right.
                    // The right segment below follows the same rule from the right edge.
                    std::size_t cw = displayWidth(center);
                    std::size_t at = cw < width ? (width - cw) / 2 : 0;
                    std::size_t lw = displayWidth(line);
                    line += spaces(at > lw ? at - lw : (lw > 0 ? 1 : 0)) + center;
                }
                if (!right.empty()) {
                    std::size_t rw = displayWidth(right);
                    std::size_t lw = displayWidth(line);
                    std::size_t at = rw < width ? width - rw : 0;
                    line += spaces(at > lw ? at - lw : (lw > 0 ? 1 : 0)) + right;
                }
                // A header line that expands to nothing is still added, since run() took one line
                // off the capacity for it.
                head.push_back({LineKind::PageHeader, rtrim(line)});
            }
            auto& lines = doc.pages[i].lines;
            lines.insert(lines.begin(), head.begin(), head.end());
        }
    }

    const Layout& layout_;
    const Variables& vars_;
};

}  // namespace

// Binds and drops the result; what matters is the LayoutError thrown when something does not fit.
void checkLayout(const Layout& layout, const ReportData& data, const Variables& vars) {
    Binder(layout, data, vars).bind();
}

Document paginate(const Layout& layout, const ReportData& data, const Variables& vars) {
    // The bound parts point into `layout` and `data`, not into the temporary Binder, so they stay
    // valid until this function returns.
    auto parts = Binder(layout, data, vars).bind();
    return Writer(layout, vars).run(parts);
}

}  // namespace korvex::report
