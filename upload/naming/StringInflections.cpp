/*
 * Builds slugs by walking the text as UCS-4 code points, and percent-encodes UTF-8 bytes for query
 * values. Each function makes a single pass over its input.
 */
#include "upload/naming/StringInflections.h"

#include <QByteArray>
#include <QChar>
#include <QList>

namespace {

// Word characters as ICU's \w knows them: letters, marks, decimal digits, connector punctuation and the
// two joiners. Written out because PCRE2's \w leaves out combining marks, which would split "é" in NFD form.
bool isWordCharacter(char32_t codePoint)
{
    if (codePoint == 0x200C || codePoint == 0x200D)
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

}

QString StringInflections::slugalize(const QString &text)
{
    QString slug;
    slug.reserve(text.size());
    // inRun is true right after a dash was added, and a kept character resets it. So a run like "
    // (" in "File (1)" adds only one dash.
    bool inRun = false;
    // toUcs4 joins surrogate pairs, so a character above U+FFFF is classified once as a whole
    // rather than as two halves.
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint == U'.' || isWordCharacter(codePoint)) {
            // fromUcs4 with length 1 turns a code point above U+FFFF back into its surrogate pair.
            slug.append(QString::fromUcs4(&codePoint, 1));
            inRun = false;
        } else if (!inRun) {
            slug.append(QLatin1Char('-'));
            inRun = true;
        }
    }
    return slug;
}

QString StringInflections::urlencode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // The cast makes UTF-8 lead and continuation bytes (0x80 and up) compare as values above
        // 127 rather than as negatives, so they reach the percent branch.
        const auto value = static_cast<unsigned char>(byte);
        if ((value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') || (value >= '0' && value <= '9')
            || value == '-' || value == '.' || value == '_' || value == '~') {
            encoded.append(QLatin1Char(byte));
        } else if (value == ' ') {
            encoded.append(QLatin1Char('+'));
        } else {
            encoded.append(QLatin1Char('%'));
            // Writes the high nibble, then the low nibble: byte 0xC3 gives 0xC3 >> 4 = 12, which
            // is "C", and 0xC3 & 0x0F = 3, which gives "%C3".
            encoded.append(QLatin1Char(hex[value >> 4]));
            encoded.append(QLatin1Char(hex[value & 0x0F]));
        }
    }
    return encoded;
}
