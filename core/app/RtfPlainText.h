#pragma once

#include <QByteArray>
#include <QString>

// The plain characters of an RTF document: the text without formatting, tables of fonts, colours and styles,
// pictures or other hidden destinations. Paragraph and line breaks become "\n", tabs "\t".
class RtfPlainText
{
public:
    static QString fromRtf(const QByteArray &rtf);
};
