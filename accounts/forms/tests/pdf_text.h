#pragma once
// A report printed to PDF read back as text (pdftotext -layout), and its
// lines that hold a text, blanks squeezed, for the listings' PDF tests.
#include <QProcess>
#include <QString>
#include <string>
#include <vector>

namespace korvex::accounts::forms::testing {

inline std::string pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// The lines of `text` that hold `what`, blanks squeezed.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::string squeezed;
        for (char c : line) {
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) {
                squeezed += c;
            }
        }
        while (!squeezed.empty() && squeezed.back() == ' ') {
            squeezed.pop_back();
        }
        if (squeezed.find(what) != std::string::npos) {
            out.push_back(squeezed);
        }
    }
    return out;
}

}  // namespace korvex::accounts::forms::testing
