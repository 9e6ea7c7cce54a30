/*
 * Renders the first page of a PDF with Poppler for the module's exported entry point.
 */
#include "pdf-module/PdfFirstPage.h"

#include <poppler-qt6.h>

namespace {

// 72 dpi maps one point to one pixel.
constexpr double pointsPerInch = 72.0;

}

QImage ferrywing_pdf_first_page(const QString &path)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return {};
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    return page ? page->renderToImage(pointsPerInch, pointsPerInch) : QImage();
}
