#pragma once
// Draws paginated reports with Qt: onto a printer, into a PDF file, or onto
// the pages of a print preview. Each text line of a page is one line of a
// fixed-pitch font, sized so that the layout's width and lines fill the page.
#include <QString>

#include "platform/report/paginate.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QRectF;

namespace korvex::report {

class Renderer {
  public:
    // Draws one page into `area` (device coordinates).
    static void paintPage(const Document& doc, std::size_t page, QPainter& painter,
                          const QRectF& area);

    // Draws every page onto `device`, which the caller has set up (page size,
    // orientation). Returns false with `error` when painting could not start.
    static bool render(const Document& doc, QPagedPaintDevice& device, QString* error = nullptr);

    // Sets the printer's orientation from the layout, then renders.
    static bool print(const Document& doc, QPrinter& printer, QString* error = nullptr);

    // A4 PDF file. Returns false with `error` when the file cannot be written.
    static bool writePdf(const Document& doc, const QString& path, QString* error = nullptr);
};

}  // namespace korvex::report
