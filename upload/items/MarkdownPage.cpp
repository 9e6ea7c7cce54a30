/*
 * Turns a Markdown file into a standalone HTML page. It decodes the bytes to text and renders them
 * with cmark-gfm plus four extensions. It then wraps the fragment in a UTF-8 page.
 */
#include "upload/items/MarkdownPage.h"

#include "platform/base/Log.h"

#include <QFile>
#include <QStringDecoder>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <memory>
#include <mutex>

namespace {

using Parser = std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)>;
using Node = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;

// A byte-order mark decides; otherwise UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decode(const QByteArray &bytes)
{
    // A byte-order mark overrides the UTF-8 check below.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    // Stateless so that hasError() reflects only this one decode.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Latin-1 maps every byte, so this fallback cannot fail.
    return QString::fromLatin1(bytes);
}

QByteArray renderHtml(const QByteArray &markdown)
{
    static std::once_flag registered;
    // Extension registration is process-wide and must happen before the first lookup; call_once
    // keeps it single even across threads.
    std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);

    // The default options are the safe ones: raw HTML and unsafe links do not reach the page.
    Parser parser(cmark_parser_new(CMARK_OPT_DEFAULT), cmark_parser_free);
    // An extension the library does not know is skipped rather than failing the page.
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), markdown.constData(), static_cast<size_t>(markdown.size()));
    Node document(cmark_parser_finish(parser.get()), cmark_node_free);
    // Rendering needs the parser's extension list, so the parser must outlive this call.
    char *html = cmark_render_html(document.get(), CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser.get()));
    QByteArray fragment(html);
    // The HTML was allocated by the library, so it is freed with the library's own allocator after
    // copying.
    cmark_get_default_mem_allocator()->free(html);
    return fragment;
}

}

std::optional<QByteArray> MarkdownPage::fromFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives nullopt; nothing is converted.
    if (!file.open(QIODevice::ReadOnly)) {
        FW_LOG_ERROR(QStringLiteral("Markdown to HTML conversion failed: %1").arg(file.errorString()));
        return std::nullopt;
    }
    return fromText(decode(file.readAll()));
}

QByteArray MarkdownPage::fromText(const QString &markdown)
{
    // The meta tag matches html(), which always renders UTF-8 bytes.
    return QByteArrayLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n") + html(markdown)
        + QByteArrayLiteral("\n</body></html>");
}

QByteArray MarkdownPage::html(const QString &markdown)
{
    return renderHtml(markdown.toUtf8());
}
