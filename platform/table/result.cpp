/*
 * Selects rows from a table into memory and reshapes such row sets: filtering, picking columns,
 * sorting, joining, grouping, dropping repeats and writing out as a table. Each in-memory step
 * leaves its input alone and builds a fresh Result, whose constructor checks the schema and whose
 * addRow checks the width and value kinds of each row. join, group and distinct decide equality
 * through one shared key text per row, so a change to that text changes all three. Sorting and the
 * order of groups rest on Value::compare instead.
 */
#include "platform/table/result.h"

#include <algorithm>
#include <numeric>

#include "platform/table/errors.h"

namespace korvex::table {
namespace {

// A text that is equal for values that the selections treat as equal.
void appendKey(std::string& key, const Value& v) {
    // Every value adds a tag letter, and texts and numbers then add length, colon and content. The
    // length keeps neighbours apart: "ab","c" gives t2:abt1:c while "a","bc" gives t1:at2:bc, so
    // two rows cannot meet by running together.
    std::string part;
    switch (v.kind()) {
        // The tag alone stands for Null, so group and distinct treat Nulls as equal to each other.
        // join sorts out rows with a Null key before it asks for a key.
        case Value::Kind::Null:
            key += 'n';
            return;
        case Value::Kind::Text:
        case Value::Kind::Date:
            // Texts and dates share a tag, so a date and a text of the same characters match in a
            // join.
            key += 't';
            part = std::string(trimRight(v.asText()));
            break;
        case Value::Kind::Number: {
            key += 'd';
            // Equal numbers give equal text whatever their scale: 1.50 and 1.5.
            Decimal d = v.asNumber();
            part = d.toString();
            // Zeros may go only behind a decimal point: 1.50 becomes 1.5, but 100 with scale 0
            // must not shrink to 1.
            if (d.scale() > 0) {
                while (part.back() == '0')
                    part.pop_back();
                // 2.00 has come down to "2." here and must equal a plain 2.
                if (part.back() == '.')
                    part.pop_back();
            }
            // A text such as -0.00 is stripped to -0, which has to match 0.
            if (part == "-0")
                part = "0";
            break;
        }
        case Value::Kind::Logical:
            key += v.asLogical() ? "lT" : "lF";
            return;
    }
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

// Keeps the order of the names, which join relies on to pair left and right keys by position. An
// unknown name throws NotFound through Result::column.
std::vector<std::size_t> columnsOf(const Result& r, const std::vector<std::string>& names) {
    std::vector<std::size_t> out;
    for (const std::string& n : names)
        out.push_back(r.column(n));
    return out;
}

// The positions must come from the result that owns the row, as row[c] is not range-checked. Rows
// of two results give comparable keys when their column lists run in the same order.
std::string keyOf(const Result::Row& row, const std::vector<std::size_t>& cols) {
    std::string key;
    for (std::size_t c : cols)
        appendKey(key, row[c]);
    return key;
}

}  // namespace

// ---------------------------------------------------------------- RowRef

const Value& RowRef::operator[](std::size_t column) const {
    // Both steps are range-checked and throw std::out_of_range.
    return result_->row(row_).at(column);
}

// The plain [] is enough for the value: column() has refused unknown names, and addRow lets in
// only rows as wide as the schema. The reference points into the result, so it is good only while
// that row stays in place.
const Value& RowRef::get(std::string_view column) const {
    return result_->row(row_)[result_->column(column)];
}

std::string RowRef::text(std::string_view column) const {
    const Value& v = get(column);
    return v.isNull() ? std::string() : v.asText();
}

Decimal RowRef::number(std::string_view column) const {
    const Value& v = get(column);
    // The zero takes the column's scale, so with 2 decimals a Null reads as 0.00 and not as a bare
    // 0.
    if (v.isNull())
        return Decimal(0, result_->schema()[result_->column(column)].decimals);
    return v.asNumber();
}

std::string RowRef::date(std::string_view column) const {
    // A Null gives an empty text, which keyDate in turn accepts as the blank date.
    return text(column);
}

bool RowRef::logical(std::string_view column) const {
    const Value& v = get(column);
    return v.isNull() ? false : v.asLogical();
}

// ---------------------------------------------------------------- Result

Result::Result(Schema schema) {
    auto layout = Layout::fromSchema(schema);
    // findColumn looks names up in upper case, so the names the layout hands back must be in upper
    // case to be found.
    schema_ = layout->schema();
    for (std::size_t i = 0; i < schema_.size(); ++i)
        byName_.emplace(schema_[i].name, i);
}

int Result::findColumn(std::string_view name) const {
    std::string up(name);
    // Folds the letters a to z only; other bytes are compared as they are.
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    auto it = byName_.find(up);
    return it == byName_.end() ? -1 : static_cast<int>(it->second);
}

std::size_t Result::column(std::string_view name) const {
    int i = findColumn(name);
    if (i < 0)
        throw TableError(ErrorCode::NotFound, "no column " + std::string(name));
    return static_cast<std::size_t>(i);
}

const Value& Result::at(std::size_t row, std::string_view name) const {
    return rows_.at(row)[column(name)];
}

void Result::addRow(Row row) {
    // The one gate for rows: the selections count on each stored row being as wide as the schema.
    // Both checks come before the push, so a refused row leaves the result unchanged.
    if (row.size() != schema_.size())
        throw TableError(ErrorCode::InvalidArgument, "row has the wrong number of values");
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!row[i].isNull() && row[i].kind() != Value::kindOf(schema_[i].type))
            throw TableError(ErrorCode::InvalidArgument,
                             "value of the wrong kind for column " + schema_[i].name);
    rows_.push_back(std::move(row));
}

void Result::setRows(std::vector<Row> rows) {
    // The old rows go first and each new one passes addRow, so a refused row leaves the result
    // with just the rows ahead of it.
    rows_.clear();
    rows_.reserve(rows.size());
    for (Row& r : rows)
        addRow(std::move(r));
}

// ---------------------------------------------------------------- selections

Result selectFrom(Table& table, const std::function<bool(const Record&)>& where,
                  const std::vector<std::string>& columns) {
    // Field positions in the table, in output order; schema is built in the same order, so
    // position c means the same column in both.
    std::vector<int> fieldIdx;
    Schema schema;
    if (columns.empty()) {
        for (std::size_t i = 0; i < table.fields().size(); ++i)
            fieldIdx.push_back(static_cast<int>(i));
    } else {
        for (const std::string& c : columns)
            fieldIdx.push_back(table.fieldIndex(c));
    }
    // Memo texts need a second pass, because getMemo works from the table's current record and
    // scan does not move that record.
    bool memo = false;
    for (int i : fieldIdx) {
        schema.push_back(table.fields()[static_cast<std::size_t>(i)].def);
        memo = memo || schema.back().type == FieldType::Memo;
    }
    Result out(schema);
    std::vector<std::uint32_t> memoRows;
    table.scan([&](std::uint32_t recno, const Record& rec) {
        // Returning true means go on with the scan. An empty predicate lets each scanned row
        // through.
        if (where && !where(rec))
            return true;
        Result::Row row;
        row.reserve(fieldIdx.size());
        for (int i : fieldIdx)
            row.push_back(rec.get(i));
        out.addRow(std::move(row));
        // Stays in step with the rows of out: memoRows[r] is the record number that row r came
        // from.
        if (memo)
            memoRows.push_back(recno);
        return true;
    });
    if (memo) {
        // Memo texts come from the memo file, read once the scan is over.
        std::vector<Result::Row> rows = out.rows();
        // At either end recno() gives a number that is no record, and goTo would throw on it. Zero
        // marks that case, and the table is then left on the first record of its order.
        const std::uint32_t keep = table.eof() || table.bof() ? 0 : table.recno();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            table.goTo(memoRows[r]);
            for (std::size_t c = 0; c < fieldIdx.size(); ++c)
                if (schema[c].type == FieldType::Memo)
                    rows[r][c] = Value::text(table.getMemo(fieldIdx[c]));
        }
        if (keep)
            table.goTo(keep);
        else
            table.first();
        out.setRows(std::move(rows));
    }
    return out;
}

Result filter(const Result& in, const std::function<bool(const RowRef&)>& where) {
    Result out(in.schema());
    // The predicate must be callable here; an empty one throws std::bad_function_call at the first
    // row, unlike in selectFrom.
    for (std::size_t i = 0; i < in.rowCount(); ++i)
        if (where(in.ref(i)))
            out.addRow(in.row(i));
    return out;
}

Result project(const Result& in, const std::vector<std::string>& columns) {
    // Names are resolved ahead of the rows, so an unknown one throws even when the input is empty.
    std::vector<std::size_t> cols = columnsOf(in, columns);
    Schema schema;
    for (std::size_t c : cols)
        schema.push_back(in.schema()[c]);
    Result out(schema);
    out.reserve(in.rowCount());
    for (const Result::Row& r : in.rows()) {
        Result::Row row;
        for (std::size_t c : cols)
            row.push_back(r[c]);
        out.addRow(std::move(row));
    }
    return out;
}

SortKey SortKey::column(std::string name, bool descending) {
    // The lambda owns its copy of the name and looks it up for each row, so an unknown column
    // shows only in orderBy, and only if there is a row.
    return SortKey{[name = std::move(name)](const RowRef& r) { return r.get(name); }, descending};
}

Result orderBy(const Result& in, const std::vector<SortKey>& keys) {
    const std::size_t n = in.rowCount();
    // Each key function runs once per row, not once per comparison; k[i][j] is key j of row i.
    std::vector<std::vector<Value>> k(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const SortKey& s : keys)
            k[i].push_back(s.key(in.ref(i)));
    // Row numbers are sorted instead of rows, so a row is copied only once, into the output.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t j = 0; j < keys.size(); ++j) {
            int c = Value::compare(k[a][j], k[b][j]);
            // Descending flips the test but keeps it strict, so rows with equal keys stay in input
            // order either way. With A ascending and B descending, (1,5) and (1,9) tie on A, and B
            // then puts 9 first.
            if (c != 0)
                return keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    Result out(in.schema());
    out.reserve(n);
    for (std::size_t i : order)
        out.addRow(in.row(i));
    return out;
}

Result join(const Result& left, const Result& right, const std::vector<std::string>& leftKeys,
            const std::vector<std::string>& rightKeys, JoinKind kind) {
    // Without keys each row would have the same empty key text and each left row would match the
    // whole right side.
    if (leftKeys.empty() || leftKeys.size() != rightKeys.size())
        throw TableError(ErrorCode::InvalidArgument, "join needs as many keys on both sides");
    std::vector<std::size_t> lk = columnsOf(left, leftKeys);
    std::vector<std::size_t> rk = columnsOf(right, rightKeys);
    Schema schema = left.schema();
    std::vector<std::size_t> rightCols;
    for (std::size_t c = 0; c < right.columnCount(); ++c) {
        // A matched pair holds equal values there, so the left column already carries them.
        if (std::find(rk.begin(), rk.end(), c) != rk.end())
            continue;
        if (left.findColumn(right.schema()[c].name) >= 0)
            throw TableError(ErrorCode::InvalidArgument,
                             "column " + right.schema()[c].name + " is on both sides of the join");
        rightCols.push_back(c);
        schema.push_back(right.schema()[c]);
    }
    // Maps a key text to the right rows that have it. Row numbers are added in ascending order,
    // which gives the matches of a left row their right-hand order.
    std::unordered_map<std::string, std::vector<std::size_t>> index;
    for (std::size_t i = 0; i < right.rowCount(); ++i) {
        const Result::Row& r = right.row(i);
        // A Null key matches nothing, as in SQL.
        if (std::any_of(rk.begin(), rk.end(), [&](std::size_t c) { return r[c].isNull(); }))
            continue;
        index[keyOf(r, rk)].push_back(i);
    }
    Result out(schema);
    for (const Result::Row& l : left.rows()) {
        // Stays null both for a Null key and for a key without a partner, so a left join keeps
        // both kinds of row and an inner join drops both.
        const std::vector<std::size_t>* matches = nullptr;
        if (std::none_of(lk.begin(), lk.end(), [&](std::size_t c) { return l[c].isNull(); })) {
            auto it = index.find(keyOf(l, lk));
            if (it != index.end())
                matches = &it->second;
        }
        if (matches) {
            for (std::size_t m : *matches) {
                Result::Row row = l;
                for (std::size_t c : rightCols)
                    row.push_back(right.row(m)[c]);
                out.addRow(std::move(row));
            }
        } else if (kind == JoinKind::Left) {
            Result::Row row = l;
            // Fills the right-hand columns with default-constructed values; addRow still wants the
            // full width.
            row.resize(schema.size());
            out.addRow(std::move(row));
        }
    }
    return out;
}

Aggregate Aggregate::sum(std::string column, std::string as, int length) {
    return Aggregate{Kind::Sum, std::move(column), std::move(as), length};
}

Aggregate Aggregate::count(std::string as, int length) {
    return Aggregate{Kind::Count, {}, std::move(as), length};
}

Result group(const Result& in, const std::vector<std::string>& by,
             const std::vector<Aggregate>& aggregates) {
    std::vector<std::size_t> gk = columnsOf(in, by);
    Schema schema;
    for (std::size_t c : gk)
        schema.push_back(in.schema()[c]);
    // Runs in step with aggregates. The 0 stored for a count only holds the place and is not read,
    // as the summing loop tests the kind first.
    std::vector<std::size_t> sumCols;
    for (const Aggregate& a : aggregates) {
        FieldDef def;
        def.name = a.as;
        def.type = FieldType::Numeric;
        if (a.kind == Aggregate::Kind::Count) {
            def.length = a.length ? a.length : 10;
            sumCols.push_back(0);
        } else {
            std::size_t c = in.column(a.column);
            const FieldDef& src = in.schema()[c];
            if (src.type != FieldType::Numeric && src.type != FieldType::Float)
                throw TableError(ErrorCode::InvalidArgument, "sum of a column that is no number");
            def.type = src.type;
            def.decimals = src.decimals;
            // Room for sums to grow: a column of 8 gives 12, one of 18 stops at 20. A length from
            // the caller is taken as it is.
            def.length = a.length ? a.length : std::min(20, src.length + 4);
            sumCols.push_back(c);
        }
        schema.push_back(def);
    }
    // firstRow is the input row that opened the group; its values later supply the group columns
    // and the sort order.
    struct Group {
        std::size_t firstRow;
        std::vector<Decimal> sums;
        std::int64_t count = 0;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    // Starts each sum at zero with the scale of its output column, which sits after the group
    // columns.
    auto blankSums = [&] {
        std::vector<Decimal> s;
        for (std::size_t j = 0; j < aggregates.size(); ++j)
            s.push_back(Decimal(0, schema[gk.size() + j].decimals));
        return s;
    };
    for (std::size_t i = 0; i < in.rowCount(); ++i) {
        const Result::Row& r = in.row(i);
        // groups.size() is read before the push, so it is the index the new group is about to get.
        // The rows (A,1.50), (B,2.00), (A,0.25) end as A with count 2 and sum 1.75, and B with 1
        // and 2.00.
        auto [it, fresh] = byKey.emplace(keyOf(r, gk), groups.size());
        if (fresh)
            groups.push_back(Group{i, blankSums(), 0});
        Group& g = groups[it->second];
        // Counts rows, Nulls included, while a Null adds nothing to a sum; a group of Nulls alone
        // sums to zero.
        ++g.count;
        for (std::size_t j = 0; j < aggregates.size(); ++j)
            if (aggregates[j].kind == Aggregate::Kind::Sum && !r[sumCols[j]].isNull())
                g.sums[j] += r[sumCols[j]].asNumber();
    }
    // firstRow 0 names no row here, but without group columns nobody reads it.
    if (groups.empty() && gk.empty())
        groups.push_back(Group{0, blankSums(), 0});
    // This moves the groups, so the indexes kept in byKey are of no use afterwards.
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        for (std::size_t c : gk) {
            int cmp = Value::compare(in.row(a.firstRow)[c], in.row(b.firstRow)[c]);
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    });
    Result out(schema);
    for (const Group& g : groups) {
        Result::Row row;
        for (std::size_t c : gk)
            row.push_back(in.row(g.firstRow)[c]);
        for (std::size_t j = 0; j < aggregates.size(); ++j)
            row.push_back(aggregates[j].kind == Aggregate::Kind::Count
                              ? Value::number(Decimal::fromInt(g.count))
                              : Value::number(g.sums[j]));
        out.addRow(std::move(row));
    }
    return out;
}

Result distinct(const Result& in) {
    std::vector<std::size_t> all(in.columnCount());
    std::iota(all.begin(), all.end(), 0);
    std::unordered_map<std::string, bool> seen;
    Result out(in.schema());
    // emplace tells whether the key is new, so the first of several equal rows is kept. Null
    // equals Null here, and 1.5 equals 1.50.
    for (const Result::Row& r : in.rows())
        if (seen.emplace(keyOf(r, all), true).second)
            out.addRow(r);
    return out;
}

void writeWorkTable(const Result& result, const std::filesystem::path& path) {
    Table::create(path, result.schema(), CreateMode::Replace);
    Table t = Table::open(path, OpenMode::Exclusive);
    const Schema& schema = result.schema();
    Record rec = t.blankRecord();
    for (const Result::Row& row : result.rows()) {
        // One record serves all rows and is cleared each time, so nothing of the row before stays
        // behind.
        rec.clear();
        for (std::size_t c = 0; c < schema.size(); ++c)
            if (schema[c].type != FieldType::Memo)
                rec.set(static_cast<int>(c), row[c]);
        // The memo fields can follow only now: setMemo edits the current record, which append has
        // just made this row.
        t.append(rec);
        for (std::size_t c = 0; c < schema.size(); ++c)
            if (schema[c].type == FieldType::Memo && !row[c].isNull() && !row[c].asText().empty())
                t.setMemo(static_cast<int>(c), row[c].asText());
    }
}

}  // namespace korvex::table
