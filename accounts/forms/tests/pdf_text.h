#pragma once
// A report printed to PDF read back as text (pdftotext -layout), and its
// lines that hold a text, blanks squeezed, for the listings' PDF tests.
#include <QProcess>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::accounts::forms::testing {

inline std::string pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// `line` with its runs of blanks made one, no blank at either end and no
// page break (pdftotext starts each page after the first with one).
inline std::string squeezed(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\f') {
            continue;
        }
        if (c != ' ' || (!out.empty() && out.back() != ' ')) {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The lines of `text` that hold `what`, blanks squeezed.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const std::string kept = squeezed(line);
        if (kept.find(what) != std::string::npos) {
            out.push_back(kept);
        }
    }
    return out;
}

// The rows of every page, blanks squeezed: the lines after the rule under
// the column headings up to the page's end, the totals line left out.
inline std::vector<std::string> rowLines(const std::string& text) {
    std::vector<std::string> out;
    bool underRule = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.front() == '\f') {  // a new page: its header first
            underRule = false;
            line.erase(0, 1);
        }
        const std::string kept = squeezed(line);
        if (kept.empty()) {
            continue;
        }
        if (kept.find_first_not_of("- ") == std::string::npos) {
            underRule = true;
        } else if (underRule && kept.rfind("TOTAL", 0) != 0) {
            out.push_back(kept);
        }
    }
    return out;
}

// An amount in cents as the layouts print it (#,##0.00).
inline std::string amountText(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    std::string units = std::to_string(magnitude / 100);
    for (std::size_t i = units.size(); i > 3; i -= 3) {
        units.insert(i - 3, ",");
    }
    const std::uint64_t rest = magnitude % 100;
    return (negative ? "-" : "") + units + "." + char('0' + rest / 10) + char('0' + rest % 10);
}

}  // namespace korvex::accounts::forms::testing
