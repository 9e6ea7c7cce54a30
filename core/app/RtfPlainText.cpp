#include "core/app/RtfPlainText.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Windows-1252 where it differs from Latin-1 (0x80-0x9F); 0 marks the unused positions.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Groups whose content is never shown text.
const QSet<QByteArray> &hiddenDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl", "generator",
        "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "object", "fldinst",
        "bkmkstart", "bkmkend", "pgdsctbl", "filetbl", "revtbl", "expandedcolortbl"};
    return names;
}

QChar fromCodePage(unsigned char byte)
{
    // Only bytes 0x80 to 0x9F with a nonzero entry go through the table; the zero entries and
    // every other byte keep their own value.
    if (byte >= 0x80 && byte <= 0x9F && windows1252High[byte - 0x80] != 0)
        return QChar(windows1252High[byte - 0x80]);
    return QChar(byte);
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    // -1 lets hexCharacter drop an escape with a bad digit.
    return -1;
}

class Reader
{
public:
    explicit Reader(const QByteArray &rtf) : m_rtf(rtf) {}

    QString run()
    {
        while (m_position < m_rtf.size()) {
            const char character = m_rtf.at(m_position++);
            switch (character) {
            case '{':
                // Copying the parent makes a hidden group hide everything nested in it; continue
                // skips the reset below, so the next token sees that it opens a group.
                m_groups.append(m_groups.isEmpty() ? Group{} : m_groups.last());
                m_groupStart = true;
                continue;
            case '}':
                // A closing brace with no open group is ignored.
                if (!m_groups.isEmpty())
                    m_groups.removeLast();
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break;
            default:
                append(QChar(static_cast<unsigned char>(character)));
                break;
            }
            m_groupStart = false;
        }
        return m_text;
    }

private:
    struct Group
    {
        bool hidden = false;
        int unicodeSkip = 1;  // characters that stand in for each \u character
    };

    Group &group()
    {
        // A root group is made on demand, so text before any brace, or after extra closing braces,
        // still has a group.
        if (m_groups.isEmpty())
            m_groups.append(Group{});
        return m_groups.last();
    }

    void append(QChar character)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (!group().hidden)
            m_text.append(character);
    }

    void controlSequence()
    {
        if (m_position >= m_rtf.size())
            return;
        const char first = m_rtf.at(m_position);
        // Any non-letter after the backslash is a control symbol of exactly one character.
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++m_position;
            controlSymbol(first);
            return;
        }
        QByteArray word;
        while (m_position < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf.at(m_position))))
            word.append(m_rtf.at(m_position++));
        const bool hasParameter = readParameter();
        // A single space after a control word only ends it and is dropped: "\par Hello" gives a
        // newline and then "Hello".
        if (m_position < m_rtf.size() && m_rtf.at(m_position) == ' ')
            ++m_position;
        controlWord(word, hasParameter ? m_parameter : 0, hasParameter);
    }

    bool readParameter()
    {
        // A minus with no digits after it puts the position back, so the minus is read as text.
        const qsizetype start = m_position;
        if (m_position < m_rtf.size() && m_rtf.at(m_position) == '-')
            ++m_position;
        qsizetype digits = m_position;
        // At most ten digits are read, so the value fits qint64; "\fs12345678901" reads
        // 1234567890, and the final "1" becomes text.
        while (digits < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf.at(digits))) && digits - m_position < 10)
            ++digits;
        if (digits == m_position) {
            m_position = start;
            return false;
        }
        m_parameter = m_rtf.mid(start, digits - start).toLongLong();
        m_position = digits;
        return true;
    }

    void controlSymbol(char symbol)
    {
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            append(QChar(symbol));
            break;
        case '~':
            append(QChar(0x00A0));
            break;
        case '_':
            append(QChar(0x2011));
            break;
        case '*':
            // An optional destination this reader does not know: hidden.
            if (m_groupStart)
                group().hidden = true;
            break;
        case '\'':
            hexCharacter();
            break;
        case '\n':
        case '\r':
            append(QLatin1Char('\n'));
            break;
        default:
            break;
        }
    }

    void hexCharacter()
    {
        // With fewer than two bytes left, the rest of the input is dropped.
        if (m_position + 1 >= m_rtf.size()) {
            m_position = m_rtf.size();
            return;
        }
        const int high = hexValue(m_rtf.at(m_position));
        const int low = hexValue(m_rtf.at(m_position + 1));
        m_position += 2;
        // Two bytes are consumed even when either is not a hex digit; nothing is appended then.
        if (high >= 0 && low >= 0)
            append(fromCodePage(static_cast<unsigned char>(high * 16 + low)));
    }

    void controlWord(const QByteArray &word, qint64 parameter, bool hasParameter)
    {
        // A destination name hides its group only as the group's first token, e.g. "{\fonttbl
        // ...}"; elsewhere the word is ignored.
        if (m_groupStart && hiddenDestinations().contains(word)) {
            group().hidden = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            append(QLatin1Char('\n'));
        } else if (word == "tab") {
            append(QLatin1Char('\t'));
        } else if (word == "uc" && hasParameter) {
            group().unicodeSkip = static_cast<int>(std::clamp<qint64>(parameter, 0, 16));
        } else if (word == "u" && hasParameter) {
            // Values above 32767 are written as negatives: -4000 becomes 61536. Only the low 16
            // bits are kept, so a pair of surrogate halves is appended one half at a time.
            const qint64 code = parameter < 0 ? parameter + 65536 : parameter;
            append(QChar(static_cast<char16_t>(code & 0xFFFF)));
            m_pendingSkip = group().unicodeSkip;
        }
    }

    // A reference, so Reader must not outlive the array; fromRtf uses it within a single
    // expression.
    const QByteArray &m_rtf;
    qsizetype m_position = 0;
    qint64 m_parameter = 0;
    QList<Group> m_groups;
    bool m_groupStart = false;
    int m_pendingSkip = 0;
    QString m_text;
};

}

QString RtfPlainText::fromRtf(const QByteArray &rtf)
{
    return Reader(rtf).run();
}
