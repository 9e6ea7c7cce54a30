#include "core/app/RtfPlainText.h"

#include <QList>

#include <gtest/gtest.h>

TEST(RtfPlainTextTest, KeepsTheCharactersAndDropsEverythingElse)
{
    struct Case {
        const char *what;
        QByteArray rtf;
        QString text;
    };
    const QList<Case> cases = {
        {"groups and formatting", "{\\rtf1 Hello {\\b World}}", "Hello World"},
        {"font and colour tables",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 Red}", "Red"},
        {"paragraphs, lines and tabs", "{\\rtf1 one\\par two\\line three\\tab four}", "one\ntwo\nthree\tfour"},
        {"escaped symbols", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"code-page bytes", "{\\rtf1\\ansi caf\\'e9 \\'93quoted\\'94}", QString::fromUtf8("café “quoted”")},
        {"unicode with its stand-in skipped", "{\\rtf1 \\u233?t\\u-10179?\\u-8704?}", QString::fromUtf8("ét😀")},
        {"unknown optional destinations", "{\\rtf1 {\\*\\generator Writer;}{\\*\\xyz hidden}shown}", "shown"},
        {"line breaks in the source are not text", "{\\rtf1 a\r\nb}", "ab"},
        {"a picture", "{\\rtf1 before{\\pict\\pngblip 89504e47}after}", "beforeafter"},
        {"cut off", "{\\rtf1 partial \\'e", "partial "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtfPlainText::fromRtf(c.rtf), c.text) << c.what;
}
