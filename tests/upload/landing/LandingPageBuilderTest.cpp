/*
 * Tests LandingPageBuilder::fill, which replaces double-underscore placeholders in an HTML
 * template with an upload's values and addresses, escaped as HTML text. It also tests byteCount
 * and TypeIdentifiers::forFileName. textValues and addresses describe a plain-text upload named
 * notes.txt, which most cases start from and change one field of.
 */
#include "platform/base/Clock.h"
#include "tests/support/QtPrinters.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/landing/TypeIdentifiers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

UploadValues textValues()
{
    UploadValues values;
    values.remoteName = QStringLiteral("notes");
    values.extension = QStringLiteral("txt");
    values.typeIdentifier = QStringLiteral("public.plain-text");
    return values;
}

// The four addresses, read through the first test: the first fills __PATH__, the second is the
// preview iframe's source, the third (previewUrl) fills __PREVIEWURL__ and the fourth fills
// __LANDINGPAGEURL__.
const LandingPageBuilder::Addresses addresses{QStringLiteral("notes.txt"), QStringLiteral("notes.txt"),
                                              QStringLiteral("https://example.net/n/notes.txt"),
                                              QStringLiteral("https://example.net/n/")};

// Names and links go in as text: markup in them must not become part of the page.
TEST(LandingPageBuilderTest, ValuesGoInAsText)
{
    UploadValues values = textValues();
    values.remoteName = QStringLiteral("<script>alert(\"x\")</script>");
    const LandingPageBuilder::Addresses marked{QStringLiteral("a&b.txt"), QStringLiteral("\"><script>.txt"),
                                               QStringLiteral("https://example.net/?a=1&b=<2>"),
                                               QStringLiteral("https://example.net/\"onload=\"x")};
    // __FILENAME__ joins the remote name and the extension, so the script text gains .txt. With a
    // txt extension, __PREVIEW__ becomes an iframe whose source is the second address, escaped
    // too.
    const QString page = LandingPageBuilder::fill(
        QStringLiteral("<h1>__FILENAME__</h1><a href=\"__PATH__\">__PREVIEW__</a><a href=\"__PREVIEWURL__\">"
                       "<a href=\"__LANDINGPAGEURL__\">"),
        values, marked, LandingPageBuilder::Order::PreviewFirst);
    EXPECT_EQ(page,
              QStringLiteral("<h1>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;.txt</h1><a href=\"a&amp;b.txt\">"
                             "<div class=\"imagePreview\"><iframe src=\"&quot;&gt;&lt;script&gt;.txt\" alt=\"Preview\" "
                             "class=\"img-thumbnail\" /></iframe></div></a>"
                             "<a href=\"https://example.net/?a=1&amp;b=&lt;2&gt;\">"
                             "<a href=\"https://example.net/&quot;onload=&quot;x\">"));
}

// A value that cannot be had leaves its placeholder; the others are still filled.
TEST(LandingPageBuilderTest, MissingValueKeepsItsPlaceholder)
{
    UploadValues values = textValues();
    values.uploadFile = QStringLiteral("/no/such/file");
    // The file does not exist, so its size cannot be read, and the empty identifier gives no type.
    // Both placeholders stay as written while __FILENAME__ is filled.
    values.typeIdentifier = QString();
    const QString page = LandingPageBuilder::fill(QStringLiteral("__FILESIZE__|__FILETYPE__|__FILENAME__"), values,
                                                  addresses, LandingPageBuilder::Order::LinksFirst);
    EXPECT_EQ(page, QStringLiteral("__FILESIZE__|__FILETYPE__|notes.txt"));
}

// Repeated placeholders are all replaced; a template without placeholders stays as it is.
TEST(LandingPageBuilderTest, RepeatedAndAbsentPlaceholders)
{
    const struct
    {
        QString page;
        QString filled;
    } cases[] = {
        {QStringLiteral("__FILENAME__ __FILENAME__ __LANDINGPAGEURL____LANDINGPAGEURL__"),
         QStringLiteral("notes.txt notes.txt https://example.net/n/https://example.net/n/")},
        {QStringLiteral("<p>no placeholders</p>"), QStringLiteral("<p>no placeholders</p>")},
        {QStringLiteral("__FILENAME_ _FILENAME__"), QStringLiteral("__FILENAME_ _FILENAME__")},
    };
    // Near misses such as __FILENAME_ are not placeholders and stay as written; placeholders
    // written back to back are each replaced.
    for (const auto &c : cases)
        EXPECT_EQ(LandingPageBuilder::fill(c.page, textValues(), addresses, LandingPageBuilder::Order::LinksFirst),
                  c.filled);
}

// The order decides what a link holding a placeholder's text turns into.
TEST(LandingPageBuilderTest, OrderOfPreviewAndLinks)
{
    UploadValues values = textValues();
    values.extension = QStringLiteral("bin");
    LandingPageBuilder::Addresses linkWithPlaceholder = addresses;
    // The preview link holds the text __PREVIEW__. With PreviewFirst that text is added after
    // previews were filled, so it survives. With LinksFirst it is then filled as a preview, which
    // for a bin extension is empty.
    linkWithPlaceholder.previewUrl = QStringLiteral("__PREVIEW__");
    EXPECT_EQ(LandingPageBuilder::fill(QStringLiteral("__PREVIEWURL__"), values, linkWithPlaceholder,
                                       LandingPageBuilder::Order::PreviewFirst),
              QStringLiteral("__PREVIEW__"));
    EXPECT_EQ(LandingPageBuilder::fill(QStringLiteral("__PREVIEWURL__"), values, linkWithPlaceholder,
                                       LandingPageBuilder::Order::LinksFirst),
              QString());
}

// A huge template is filled whole.
TEST(LandingPageBuilderTest, HugeTemplate)
{
    const QString chunk = QStringLiteral("<p>__FILENAME__</p>");
    // The chunk is 19 characters, so 200000 copies make a template of 3.8 million characters.
    const QString page = LandingPageBuilder::fill(chunk.repeated(200000), textValues(), addresses,
                                                  LandingPageBuilder::Order::LinksFirst);
    EXPECT_EQ(page, QStringLiteral("<p>notes.txt</p>").repeated(200000));
}

TEST(LandingPageBuilderTest, ByteCounts)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0 bytes"},           {1023, "1023 bytes"},       {1024, "1 KB"},
                 {179200, "175 KB"},       {1572864, "1.5 MB"},        {2415919104LL, "2.25 GB"}};
    // Below 1024 the count stays in bytes. Above that it is divided by 1024 per unit without
    // trailing zeros, e.g. 179200 / 1024 = 175 KB, 1572864 / 1024² = 1.5 MB and 2415919104 / 1024³
    // = 2.25 GB.
    for (const auto &c : cases)
        EXPECT_EQ(LandingPageBuilder::byteCount(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(TypeIdentifiersTest, FromTheFileName)
{
    const struct
    {
        const char *fileName;
        const char *identifier;
    } cases[] = {
        {"a.png", "public.png"},       {"a.PNG", "public.png"},          {"a.jpg", "public.jpeg"},
        {"a.jpeg", "public.jpeg"},     {"a.gif", "com.compuserve.gif"},  {"a.pdf", "com.adobe.pdf"},
        {"a.mp4", "public.mpeg-4"},    {"a.mov", "com.apple.quicktime-movie"},
        {"a.webm", "org.webmproject.webm"},                              {"a.txt", "public.plain-text"},
        {"a.html", "public.html"},     {"a.zip", "public.zip-archive"},  {"a.ico", "com.microsoft.ico"},
        {"a.bin", "public.data"},      {"a.unknownext", "public.data"},  {"README", "public.data"},
    };
    // Extensions match regardless of case, and a bin file, an unknown extension or a name without
    // an extension all fall back to public.data.
    for (const auto &c : cases)
        EXPECT_EQ(TypeIdentifiers::forFileName(QString::fromLatin1(c.fileName)), QString::fromLatin1(c.identifier))
            << c.fileName;
}

}
