#include "platform/report/layout.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/report/value.h"

namespace korvex::report {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// A value in double quotes keeps its blanks ("LISTADO TOTAL ").
std::string unquoted(std::string_view s) {
    s = trimmed(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        return std::string(s.substr(1, s.size() - 2));
    }
    return std::string(s);
}

std::vector<std::string> splitOn(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        out.push_back(unquoted(s.substr(start, p == std::string_view::npos ? s.npos : p - start)));
        if (p == std::string_view::npos) {
            break;
        }
        start = p + 1;
    }
    return out;
}

bool isIdentifier(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

class Parser {
  public:
    explicit Parser(std::string_view name) { layout_.name = std::string(name); }

    Layout run(std::string_view text) {
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            std::string_view raw = text.substr(pos, end == text.npos ? text.npos : end - pos);
            ++line_;
            handle(raw);
            if (end == text.npos) {
                break;
            }
            pos = end + 1;
        }
        finish();
        return std::move(layout_);
    }

  private:
    [[noreturn]] void fail(const std::string& msg, int line = -1) const {
        int l = line < 0 ? line_ : line;
        throw LayoutError("layout " + layout_.name + (l > 0 ? ", line " + std::to_string(l) : "") +
                          ": " + msg);
    }

    PartSpec& part() {
        if (layout_.parts.empty()) {
            layout_.parts.emplace_back();
            layout_.parts.back().line = line_;
        }
        return layout_.parts.back();
    }

    int number(std::string_view s, int min, int max, const char* what) const {
        std::string t(trimmed(s));
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end != '\0' || v < min || v > max) {
            fail(std::string(what) + " must be a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max));
        }
        return static_cast<int>(v);
    }

    bool yesNo(std::string_view s) const {
        std::string v = lower(trimmed(s));
        if (v == "yes") {
            return true;
        }
        if (v == "no") {
            return false;
        }
        fail("expected yes or no");
    }

    std::vector<std::string> idList(std::string_view s) const {
        std::vector<std::string> out;
        for (auto& id : splitOn(s, ',')) {
            if (!isIdentifier(id)) {
                fail("\"" + id + "\" is not a column name");
            }
            out.push_back(id);
        }
        return out;
    }

    void handle(std::string_view raw) {
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        std::string_view s = trimmed(raw);
        if (s.empty() || s.front() == '#' || s.front() == ';') {
            return;
        }
        if (s.front() == '[') {
            if (s.back() != ']') {
                fail("section name not closed with ]");
            }
            section(trimmed(s.substr(1, s.size() - 2)));
            return;
        }
        std::size_t eq = s.find('=');
        if (eq == s.npos) {
            fail("expected key = value");
        }
        std::string key = lower(trimmed(s.substr(0, eq)));
        std::string_view value = s.substr(eq + 1);
        if (section_.empty()) {
            fail("\"" + key + "\" outside a section");
        }
        entry(key, value);
    }

    void section(std::string_view head) {
        std::string name = lower(head.substr(0, head.find(' ')));
        if (name == "part") {
            std::string ds(trimmed(head.substr(4)));
            if (!isIdentifier(ds)) {
                fail("[part] needs the name of its dataset");
            }
            part();  // the current rows' part comes first, even when it is declared later
            layout_.parts.emplace_back();
            layout_.parts.back().dataset = ds;
            layout_.parts.back().line = line_;
        } else if (name == "group") {
            part().groups.emplace_back();
            part().groups.back().line = line_;
        } else if (name == "totals") {
            if (part().totals.present) {
                fail("a part has one [totals]");
            }
            part().totals.present = true;
            part().totals.line = line_;
        } else if (name == "columns") {
            part();
        } else if (name != "page" && name != "header") {
            fail("unknown section [" + std::string(head) + "]");
        }
        if (name != "part" && head.find(' ') != head.npos) {
            fail("[" + name + "] takes no name");
        }
        section_ = name;
    }

    void entry(const std::string& key, std::string_view value) {
        if (section_ == "page") {
            if (key == "width") {
                layout_.page.width = number(value, 20, 400, "width");
            } else if (key == "lines") {
                layout_.page.lines = number(value, 10, 400, "lines");
            } else if (key == "gap") {
                layout_.page.gap = number(value, 0, 10, "gap");
            } else if (key == "firstpage") {
                layout_.page.firstPageVariable = trimmed(value);
                if (layout_.page.firstPageVariable.empty()) {
                    fail("firstpage names a variable");
                }
            } else if (key == "orientation") {
                std::string v = lower(trimmed(value));
                if (v == "portrait") {
                    layout_.page.orientation = Orientation::Portrait;
                } else if (v == "landscape") {
                    layout_.page.orientation = Orientation::Landscape;
                } else {
                    fail("orientation is portrait or landscape");
                }
            } else {
                unknown(key);
            }
        } else if (section_ == "header") {
            if (key == "line") {
                auto seg = splitOn(value, '|');
                HeaderLine h;
                if (seg.size() == 1) {
                    h.left = seg[0];
                } else if (seg.size() == 2) {
                    h.left = seg[0];
                    h.right = seg[1];
                } else if (seg.size() == 3) {
                    h = {seg[0], seg[1], seg[2]};
                } else {
                    fail("a header line has at most three segments");
                }
                layout_.header.push_back(h);
            } else if (key == "center") {
                layout_.header.push_back({"", unquoted(value), ""});
            } else {
                unknown(key);
            }
        } else if (section_ == "part") {
            if (key == "title") {
                part().title.push_back(unquoted(value));
            } else if (key == "newpage") {
                part().newPage = yesNo(value);
            } else {
                unknown(key);
            }
        } else if (section_ == "columns") {
            column(key, value);
        } else if (section_ == "group") {
            GroupSpec& g = part().groups.back();
            if (key == "by") {
                g.by = unquoted(value);
                if (!isIdentifier(g.by)) {
                    fail("by names one field");
                }
            } else if (key == "header") {
                g.header = unquoted(value);
            } else if (key == "footer") {
                g.footer = unquoted(value);
            } else if (key == "sum") {
                g.sums = idList(value);
            } else if (key == "newpage") {
                g.newPage = yesNo(value);
            } else if (key == "details") {
                g.details = yesNo(value);
            } else {
                unknown(key);
            }
        } else if (section_ == "totals") {
            if (key == "label") {
                part().totals.label = unquoted(value);
            } else if (key == "sum") {
                part().totals.sums = idList(value);
            } else {
                unknown(key);
            }
        }
    }

    void column(const std::string& id, std::string_view value) {
        if (!isIdentifier(id)) {
            fail("\"" + id + "\" is not a column name");
        }
        auto seg = splitOn(value, '|');
        if (seg.size() < 3 || seg.size() > 5) {
            fail("a column is: name = field | heading | width [| align [| format]]");
        }
        ColumnSpec c;
        c.id = id;
        c.line = line_;
        // The source: one field, or fields joined by + and -.
        std::string src = seg[0];
        int sign = 1;
        std::string cur;
        auto flush = [&] {
            std::string f(trimmed(cur));
            if (!isIdentifier(f)) {
                fail("\"" + src + "\" is not a field or a sum of fields");
            }
            c.fields.push_back(f);
            c.signs.push_back(sign);
            cur.clear();
        };
        for (char ch : src) {
            if (ch == '+' || ch == '-') {
                flush();
                sign = ch == '+' ? 1 : -1;
            } else {
                cur += ch;
            }
        }
        flush();
        c.heading = seg[1];
        c.width = number(seg[2], 1, 400, "width");
        if (seg.size() >= 4 && !seg[3].empty()) {
            std::string a = lower(seg[3]);
            if (a == "left") {
                c.align = Align::Left;
            } else if (a == "right") {
                c.align = Align::Right;
            } else if (a == "center") {
                c.align = Align::Center;
            } else {
                fail("align is left, right or center");
            }
        }
        if (seg.size() == 5 && !seg[4].empty()) {
            // Number patterns: 0, 0.00, #,##0.00 (grouping when a comma is present).
            const std::string& f = seg[4];
            std::size_t point = f.find('.');
            for (char ch : f) {
                if (ch != '0' && ch != '#' && ch != ',' && ch != '.') {
                    fail("format \"" + f + "\" is not a number pattern such as #,##0.00");
                }
            }
            c.decimals = point == f.npos ? 0 : static_cast<int>(f.size() - point - 1);
            c.grouping = f.find(',') != f.npos;
        }
        for (auto& other : part().columns) {
            if (sameName(other.id, id)) {
                fail("column " + id + " is declared twice");
            }
        }
        part().columns.push_back(std::move(c));
    }

    [[noreturn]] void unknown(const std::string& key) const {
        fail("unknown key \"" + key + "\" in [" + section_ + "]");
    }

    void finish() {
        if (layout_.parts.empty() || layout_.parts.front().columns.empty()) {
            fail("the layout declares no [columns]", 0);
        }
        for (const PartSpec& p : layout_.parts) {
            if (p.columns.empty()) {
                fail("[part " + p.dataset + "] declares no [columns]", p.line);
            }
            int width = 0;
            for (const ColumnSpec& c : p.columns) {
                width += c.width;
            }
            width += layout_.page.gap * (static_cast<int>(p.columns.size()) - 1);
            if (width > layout_.page.width) {
                fail("columns take " + std::to_string(width) + " characters, the page has " +
                         std::to_string(layout_.page.width),
                     p.columns.front().line);
            }
            auto knownIds = [&](const std::vector<std::string>& ids, int line) {
                for (const std::string& id : ids) {
                    bool found = false;
                    for (const ColumnSpec& c : p.columns) {
                        found = found || sameName(c.id, id);
                    }
                    if (!found) {
                        fail("sum names column " + id + ", which the part does not declare", line);
                    }
                }
            };
            for (const GroupSpec& g : p.groups) {
                if (g.by.empty()) {
                    fail("[group] without by =", g.line);
                }
                knownIds(g.sums, g.line);
            }
            knownIds(p.totals.sums, p.totals.line);
            // Page header, part title, column headings, every open group
            // header and two lines of body must fit on one page.
            int fixed =
                static_cast<int>(layout_.header.size() + p.title.size() + p.groups.size()) + 2 + 2;
            if (fixed > layout_.page.lines) {
                fail("pages of " + std::to_string(layout_.page.lines) +
                         " lines are too short for the headers",
                     p.line);
            }
        }
    }

    Layout layout_;
    std::string section_;
    int line_ = 0;
};

}  // namespace

Layout parseLayout(std::string_view text, std::string_view name) {
    return Parser(name).run(text);
}

Layout loadLayoutFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw LayoutError("layout " + file.string() + " cannot be read");
    }
    std::stringstream buf;
    buf << in.rdbuf();
    return parseLayout(buf.str(), file.stem().string());
}

std::filesystem::path findLayout(std::string_view systemName,
                                 const std::vector<std::filesystem::path>& folders) {
    std::string_view n = trimmed(systemName);
    std::size_t cut = n.find_last_of("\\/:");
    std::string_view stem = cut == n.npos ? n : n.substr(cut + 1);
    if (!isIdentifier(stem)) {
        throw LayoutError("\"" + std::string(systemName) + "\" is not a layout name");
    }
    std::string wanted = lower(stem) + std::string(kLayoutExtension);
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) {
                return entry.path();
            }
        }
    }
    std::string where;
    for (const auto& f : folders) {
        where += (where.empty() ? "" : ", ") + f.string();
    }
    throw LayoutError("layout " + std::string(stem) + " not found in " +
                      (where.empty() ? "(no folder)" : where));
}

std::vector<std::filesystem::path> defaultReportFolders() {
    if (const char* env = std::getenv("KORVEX_REPORTS"); env && *env) {
        return {std::filesystem::path(env)};
    }
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        std::filesystem::path candidate = dir / "share" / "korvex" / "reports";
        if (std::filesystem::is_directory(candidate, ec)) {
            return {candidate};
        }
        if (dir == dir.root_path()) {
            break;
        }
    }
    return {};
}

}  // namespace korvex::report
