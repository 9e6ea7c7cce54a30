/*
 * Maps a MIME type to a dotted type identifier through a fixed table, and file names are first
 * turned into a MIME type by their extension alone. The lookup tries the database's canonical name
 * for the type, then each of its aliases, and otherwise ends at the generic data identifier. Both
 * the table and the fallback are built once and only read afterwards.
 */
#include "upload/landing/TypeIdentifiers.h"

#include <QHash>
#include <QMimeDatabase>

namespace {

const QHash<QString, QString> &identifiers()
{
    // Built once on first use. The keys are MIME names, so a type is found only when its canonical
    // name or one of its aliases appears here.
    static const QHash<QString, QString> table{
        {QStringLiteral("image/png"), QStringLiteral("public.png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("image/gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("image/tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("image/bmp"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("image/webp"), QStringLiteral("org.webmproject.webp")},
        {QStringLiteral("image/heic"), QStringLiteral("public.heic")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("public.svg-image")},
        {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("com.microsoft.ico")},
        {QStringLiteral("application/pdf"), QStringLiteral("com.adobe.pdf")},
        {QStringLiteral("video/mp4"), QStringLiteral("public.mpeg-4")},
        {QStringLiteral("video/quicktime"), QStringLiteral("com.apple.quicktime-movie")},
        {QStringLiteral("video/webm"), QStringLiteral("org.webmproject.webm")},
        {QStringLiteral("video/x-msvideo"), QStringLiteral("public.avi")},
        {QStringLiteral("video/mpeg"), QStringLiteral("public.mpeg")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("public.mp3")},
        {QStringLiteral("audio/mp4"), QStringLiteral("public.mpeg-4-audio")},
        {QStringLiteral("audio/x-wav"), QStringLiteral("com.microsoft.waveform-audio")},
        {QStringLiteral("text/plain"), QStringLiteral("public.plain-text")},
        {QStringLiteral("text/html"), QStringLiteral("public.html")},
        {QStringLiteral("text/markdown"), QStringLiteral("net.daringfireball.markdown")},
        {QStringLiteral("text/css"), QStringLiteral("public.css")},
        {QStringLiteral("text/csv"), QStringLiteral("public.comma-separated-values-text")},
        {QStringLiteral("application/xml"), QStringLiteral("public.xml")},
        {QStringLiteral("application/json"), QStringLiteral("public.json")},
        {QStringLiteral("application/javascript"), QStringLiteral("com.netscape.javascript-source")},
        {QStringLiteral("application/rtf"), QStringLiteral("public.rtf")},
        {QStringLiteral("application/zip"), QStringLiteral("public.zip-archive")},
        {QStringLiteral("application/gzip"), QStringLiteral("org.gnu.gnu-zip-archive")},
        {QStringLiteral("application/x-tar"), QStringLiteral("public.tar-archive")},
        {QStringLiteral("application/x-7z-compressed"), QStringLiteral("org.7-zip.7-zip-archive")},
        {QStringLiteral("application/vnd.rar"), QStringLiteral("com.rarlab.rar-archive")},
        {QStringLiteral("application/msword"), QStringLiteral("com.microsoft.word.doc")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
         QStringLiteral("org.openxmlformats.wordprocessingml.document")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
         QStringLiteral("org.openxmlformats.spreadsheetml.sheet")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
         QStringLiteral("org.openxmlformats.presentationml.presentation")},
    };
    return table;
}

const QString genericData = QStringLiteral("public.data");

}

QString TypeIdentifiers::forFileName(const QString &fileName)
{
    // MatchExtension never opens the file, so a missing file, or one whose content differs from
    // its extension, is named by its extension. An unknown extension yields the database's default
    // type, which has no row here and ends as public.data.
    return forMimeType(QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name());
}

QString TypeIdentifiers::forMimeType(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    // A name that the database knows only as an alias is replaced by its canonical name. An
    // unknown name is looked up exactly as given.
    const QString canonical = type.isValid() ? type.name() : mimeType;
    if (const auto found = identifiers().constFind(canonical); found != identifiers().constEnd())
        return *found;
    // Reached when the table holds a name that the database treats as an alias of the canonical
    // one. For an invalid type aliases() is empty, so the loop does nothing.
    for (const QString &alias : type.aliases()) {
        if (const auto found = identifiers().constFind(alias); found != identifiers().constEnd())
            return *found;
    }
    // Anything not matched, including an empty or malformed name, gets the generic identifier.
    return genericData;
}
