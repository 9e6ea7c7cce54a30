#pragma once

#include <QImage>
#include <QString>

// The one entry of the PDF module, resolved by name after the module is loaded.
extern "C" {
using PdfFirstPageFunction = QImage (*)(const QString &path);
inline constexpr char pdfFirstPageSymbol[] = "ferrywing_pdf_first_page";

// The first page at its natural size (72 dpi); null when the file cannot be read or is locked.
__attribute__((visibility("default"))) QImage ferrywing_pdf_first_page(const QString &path);
}
