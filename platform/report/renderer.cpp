/*
 * Draws a paginated document on a Qt paint device, one text line after another in a fixed-pitch
 * font. print() and writePdf() set up their device and pass it to render(), which opens the
 * painter, asks for a new sheet between pages and calls paintPage() for each. The font and line
 * height are worked out from the page's characters and lines, so the layout's grid fills the
 * printable area. Failures come back as false, with a message if `error` is not null.
 */
#include "platform/report/renderer.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace korvex::report {

namespace {

QFont pageFont(const Document& doc, QPaintDevice* device, const QRectF& area, double* lineHeight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    const int lines = std::max(1, doc.page.lines);
    const int width = std::max(1, doc.page.width);
    *lineHeight = area.height() / lines;
    // Start from the line height and shrink until the widest line fits.
    double pixel = *lineHeight * 0.85;
    // Pixel sizes are whole, so the width is measured again after shrinking, three tries at most.
    // If 100 characters need 1200 pixels and 1000 are there, a size of 20 becomes 16.67 and is set
    // as 16. A zero advance leaves the loop before it could be divided by.
    for (int i = 0; i < 3; ++i) {
        font.setPixelSize(std::max(1, static_cast<int>(pixel)));
        QFontMetricsF fm(font, device);
        double advance = fm.horizontalAdvance(QLatin1Char('M'));
        if (advance * width <= area.width() || advance <= 0) {
            break;
        }
        pixel *= area.width() / (advance * width);
    }
    return font;
}

}  // namespace

void Renderer::paintPage(const Document& doc, std::size_t page, QPainter& painter,
                         const QRectF& area) {
    if (page >= doc.pages.size()) {
        return;
    }
    double lineHeight = 0;
    QFont font = pageFont(doc, painter.device(), area, &lineHeight);
    QFont bold = font;
    bold.setBold(true);
    painter.save();
    painter.setPen(Qt::black);
    double y = area.top();
    for (const PrintLine& line : doc.pages[page].lines) {
        const bool strong = line.kind == LineKind::PageHeader ||
                            line.kind == LineKind::GroupHeader ||
                            line.kind == LineKind::GroupFooter || line.kind == LineKind::Total ||
                            line.kind == LineKind::PartTitle;
        painter.setFont(strong ? bold : font);
        QFontMetricsF fm(painter.font(), painter.device());
        // drawText() places the baseline, so the ascent is added to keep the line below `y`.
        painter.drawText(QPointF(area.left(), y + fm.ascent()), QString::fromStdString(line.text));
        y += lineHeight;
    }
    painter.restore();
}

bool Renderer::render(const Document& doc, QPagedPaintDevice& device, QString* error) {
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) {
            *error = QStringLiteral("No se pudo iniciar la impresion del reporte %1")
                         .arg(QString::fromStdString(doc.name));
        }
        return false;
    }
    // The painter's origin is the top left of the printable area.
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF area(0, 0, paint.width(), paint.height());
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        // begin() has already opened the first sheet, so a new one is asked for from the second
        // page on.
        if (i > 0 && !device.newPage()) {
            if (error) {
                *error = QStringLiteral("No se pudo agregar la hoja %1").arg(i + 1);
            }
            painter.end();
            return false;
        }
        paintPage(doc, i, painter, area);
    }
    // Ending the painter finishes the output, so a failure here means the job is not complete even
    // though its pages were drawn.
    if (!painter.end()) {
        if (error) {
            *error = QStringLiteral("No se pudo terminar la impresion del reporte");
        }
        return false;
    }
    return true;
}

bool Renderer::print(const Document& doc, QPrinter& printer, QString* error) {
    // Set before render() begins painting, so that it holds for the first sheet too.
    printer.setPageOrientation(doc.page.orientation == Orientation::Landscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    return render(doc, printer, error);
}

bool Renderer::writePdf(const Document& doc, const QString& path, QString* error) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(doc.page.orientation == Orientation::Landscape
                                  ? QPageLayout::Landscape
                                  : QPageLayout::Portrait);
    // render() draws inside these margins: an upright A4 sheet of 210 by 297 mm leaves 186 by 273
    // mm for the text.
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(QString::fromStdString(doc.name));
    writer.setCreator(QStringLiteral("korvex"));
    if (!render(doc, writer, error)) {
        return false;
    }
    // QPdfWriter reports no write error of its own: an unwritable path shows
    // as a missing or empty file.
    QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        if (error) {
            *error = QStringLiteral("No se pudo grabar el archivo %1").arg(path);
        }
        return false;
    }
    return true;
}

}  // namespace korvex::report
