#include "platform/plist/PropertyList.h"

#include "platform/plist/PlistUid.h"

#include <QDateTime>
#include <QStringList>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Node = std::unique_ptr<void, decltype(&plist_free)>;

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateMsecs = 978307200000LL;

Node adopt(plist_t node)
{
    return Node(node, &plist_free);
}

// libplist 2.2 keeps 128-bit integers and dates beyond the 32-bit second range intact, but its
// accessors cannot hand them out or take them in; its XML form carries them, so those rare values go
// through one XML element.
plist_t nodeFromXmlElement(const QString &element)
{
    const QByteArray xml = QStringLiteral("<plist version=\"1.0\">%1</plist>").arg(element).toUtf8();
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return node;
}

QString xmlElementText(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    if (!xml) {
        return {};
    }
    const QString text = QString::fromUtf8(xml, length);
    plist_to_xml_free(xml);
    const int start = text.indexOf('>', text.indexOf("<plist")) + 1;
    const int open = text.indexOf('>', start) + 1;
    return text.mid(open, text.indexOf('<', open) - open).trimmed();
}

bool isSignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

plist_t unsignedNode(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max())) {
        return plist_new_uint(value);
    }
    return nodeFromXmlElement(QStringLiteral("<integer>%1</integer>").arg(value));
}

plist_t dateNode(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceDateMsecs;
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        // Whole seconds only: libplist's XML dates carry no fraction.
        return nodeFromXmlElement(QStringLiteral("<date>%1</date>").arg(date.toUTC().toString(Qt::ISODate)));
    }
    return plist_new_date(int32_t(seconds), int32_t((msecs - seconds * 1000) * 1000));
}

plist_t toNode(const QVariant &value, QString *error);

plist_t arrayNode(const QVariantList &items, QString *error)
{
    Node array = adopt(plist_new_array());
    for (const QVariant &item : items) {
        plist_t node = toNode(item, error);
        if (!node) {
            return nullptr;
        }
        plist_array_append_item(array.get(), node);
    }
    return array.release();
}

plist_t dictionaryNode(const QVariantMap &map, QString *error)
{
    Node dictionary = adopt(plist_new_dict());
    for (auto it = map.begin(); it != map.end(); ++it) {
        plist_t node = toNode(it.value(), error);
        if (!node) {
            return nullptr;
        }
        plist_dict_set_item(dictionary.get(), it.key().toUtf8().constData(), node);
    }
    return dictionary.release();
}

plist_t toNode(const QVariant &value, QString *error)
{
    const int typeId = value.typeId();
    if (isSignedInteger(typeId)) {
        return plist_new_uint(uint64_t(value.toLongLong()));
    }
    if (isUnsignedInteger(typeId)) {
        return unsignedNode(value.toULongLong());
    }
    switch (typeId) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) {
            return dateNode(value.toDateTime());
        }
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayNode(value.toList(), error);
    case QMetaType::QVariantMap:
        return dictionaryNode(value.toMap(), error);
    default:
        if (typeId == qMetaTypeId<PlistUid>()) {
            return plist_new_uid(value.value<PlistUid>().value);
        }
    }
    if (error) {
        *error = value.isValid() ? QStringLiteral("a value of type %1 has no property-list form").arg(value.typeName())
                                 : QStringLiteral("a null value has no property-list form");
    }
    return nullptr;
}

QVariant integerValue(plist_t node)
{
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    if (value > uint64_t(std::numeric_limits<qint64>::max()) && !xmlElementText(node).startsWith('-')) {
        return QVariant(qulonglong(value));
    }
    return QVariant(qlonglong(value));
}

QVariant dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    if (seconds == std::numeric_limits<int32_t>::min()) {
        // Out of the accessor's range: the XML form has the date to the second.
        return QDateTime::fromString(xmlElementText(node), Qt::ISODate).toUTC();
    }
    // The accessor truncates towards zero and drops the sign of the fraction.
    const qint64 fractionMsecs = std::llround(micros / 1000.0);
    const qint64 msecs = qint64(seconds) * 1000 + (seconds < 0 ? -fractionMsecs : fractionMsecs);
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateMsecs, Qt::UTC);
}

QVariant fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT:
        return integerValue(node);
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        return QByteArray(data, qsizetype(length));
    }
    case PLIST_DATE:
        return dateValue(node);
    case PLIST_ARRAY: {
        // Walked with an iterator: libplist 2.2 finds item i of a list it read by walking from the first.
        QVariantList items;
        items.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item) {
                break;
            }
            items << fromNode(item);
        }
        free(it);
        return items;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!key) {
                break;
            }
            map.insert(QString::fromUtf8(key), fromNode(item));
            free(key);
        }
        free(it);
        return map;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue(PlistUid{value});
    }
    default:
        return {};
    }
}

// Far deeper than any settings file or archive nests. Reading takes a stack frame per level (libplist's binary
// reader, its freeing of every list, the conversion above), so deeper lists are refused before they are read.
constexpr qsizetype maximumDepth = 512;

quint64 bigEndian(const uchar *bytes, qsizetype size)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < size; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The object table of a binary property list, as its trailer describes it.
struct BinaryLayout
{
    QByteArrayView data;
    qsizetype offsetSize = 0;
    qsizetype referenceSize = 0;
    quint64 objectCount = 0;
    quint64 root = 0;
    quint64 offsetTable = 0;

    const uchar *at(quint64 position) const { return reinterpret_cast<const uchar *>(data.data()) + position; }
};

std::optional<BinaryLayout> binaryLayout(QByteArrayView data)
{
    constexpr qsizetype headerSize = 8;
    constexpr qsizetype trailerSize = 32;
    if (data.size() < headerSize + trailerSize) {
        return std::nullopt;
    }
    BinaryLayout layout{data};
    const uchar *trailer = layout.at(quint64(data.size() - trailerSize));
    layout.offsetSize = trailer[6];
    layout.referenceSize = trailer[7];
    layout.objectCount = bigEndian(trailer + 8, 8);
    layout.root = bigEndian(trailer + 16, 8);
    layout.offsetTable = bigEndian(trailer + 24, 8);
    const quint64 tableEnd = quint64(data.size() - trailerSize);
    const bool sound = layout.offsetSize >= 1 && layout.offsetSize <= 8 && layout.referenceSize >= 1
        && layout.referenceSize <= 8 && layout.root < layout.objectCount && layout.offsetTable < tableEnd
        && layout.objectCount <= (tableEnd - layout.offsetTable) / quint64(layout.offsetSize);
    return sound ? std::optional(layout) : std::nullopt;
}

// The object references an array, set or dictionary holds, or the length of a string or data; neither for other
// objects.
struct References
{
    quint64 next = 0;   // position of the next reference
    quint64 count = 0;  // references still to follow
    bool container = false;
    quint64 content = 0;  // characters of a string or bytes of data
};

std::optional<References> referencesOf(const BinaryLayout &layout, quint64 object)
{
    if (object >= layout.objectCount) {
        return std::nullopt;
    }
    const quint64 end = layout.offsetTable;
    const uchar *offset = layout.at(layout.offsetTable + object * quint64(layout.offsetSize));
    quint64 position = bigEndian(offset, layout.offsetSize);
    if (position >= end) {
        return std::nullopt;
    }
    const uchar marker = *layout.at(position++);
    const int type = marker >> 4;
    const bool container = type == 0xA || type == 0xC || type == 0xD;
    const bool content = type == 0x4 || type == 0x5 || type == 0x6;  // data, ASCII and UTF-16 strings
    if (!container && !content) {
        return References{};
    }
    quint64 count = marker & 0xF;
    if (count == 0xF) {
        // The count follows as an integer object of 2^n bytes.
        if (position >= end || *layout.at(position) >> 4 != 0x1) {
            return std::nullopt;
        }
        const qsizetype size = qsizetype(1) << (*layout.at(position++) & 0xF);
        if (size > 8 || quint64(size) > end - position) {
            return std::nullopt;
        }
        count = bigEndian(layout.at(position), size);
        position += quint64(size);
    }
    if (content) {
        const quint64 unitSize = type == 0x6 ? 2 : 1;
        return count <= (end - position) / unitSize ? std::optional(References{.content = count}) : std::nullopt;
    }
    if (type == 0xD && count > std::numeric_limits<quint64>::max() / 2) {
        return std::nullopt;
    }
    const quint64 references = type == 0xD ? count * 2 : count;  // a dictionary's keys, then its values
    if (references > (end - position) / quint64(layout.referenceSize)) {
        return std::nullopt;
    }
    return References{position, references, true};
}

// What reading a binary property list costs: libplist copies an object at every reference to it, so a list that
// shares its children grows as the tree of all its paths.
struct BinaryShape
{
    qsizetype depth = 0;  // levels of arrays, sets and dictionaries
    quint64 values = 0;   // objects once every reference is copied
    quint64 content = 0;  // characters of strings and bytes of data once every reference is copied

    bool exceeds(const BinaryShape &limits) const
    {
        return depth > limits.depth || values > limits.values || content > limits.content;
    }
};

// The shape of the object graph, each object visited once and without recursion; counting stops one beyond one of
// the limits. Nullopt when the structure cannot be followed or an object contains itself (libplist refuses both).
std::optional<BinaryShape> binaryShape(const BinaryLayout &layout, const BinaryShape &limits)
{
    enum class State : quint8 { unseen, open, done };
    struct Frame
    {
        quint64 object;
        References references;
        BinaryShape below;  // of the children finished so far
    };
    std::vector<State> states(layout.objectCount, State::unseen);
    std::vector<BinaryShape> shapes(layout.objectCount);
    std::vector<Frame> path;
    BinaryShape whole;

    // Records a finished object and adds it to its parent; the depth counts from the root.
    auto finish = [&](quint64 object, const BinaryShape &shape) {
        states[object] = State::done;
        shapes[object] = shape;
        whole.depth = std::max(whole.depth, qsizetype(path.size()) + shape.depth);
        whole.values = std::max(whole.values, shape.values);
        whole.content = std::max(whole.content, shape.content);
        if (!path.empty()) {
            BinaryShape &below = path.back().below;
            below.depth = std::max(below.depth, shape.depth);
            below.values = std::min(below.values + shape.values, limits.values + 1);
            below.content = std::min(below.content + shape.content, limits.content + 1);
        }
    };
    auto enter = [&](quint64 object) {
        if (object >= layout.objectCount || states[object] == State::open) {
            return false;
        }
        if (states[object] == State::done) {
            finish(object, shapes[object]);
            return true;
        }
        const std::optional<References> references = referencesOf(layout, object);
        if (!references) {
            return false;
        }
        if (references->container) {
            states[object] = State::open;
            path.push_back({object, *references, {}});
            whole.depth = std::max(whole.depth, qsizetype(path.size()));
        } else {
            finish(object, {0, 1, references->content});
        }
        return true;
    };

    if (!enter(layout.root)) {
        return std::nullopt;
    }
    while (!path.empty() && !whole.exceeds(limits)) {
        Frame &frame = path.back();
        if (frame.references.count == 0) {
            const Frame done = frame;
            path.pop_back();
            finish(done.object,
                   {done.below.depth + 1, std::min(done.below.values + 1, limits.values + 1), done.below.content});
            continue;
        }
        const quint64 child = bigEndian(layout.at(frame.references.next), layout.referenceSize);
        frame.references.next += quint64(layout.referenceSize);
        --frame.references.count;
        if (!enter(child)) {
            return std::nullopt;
        }
    }
    return whole;
}

// Text scanning as libplist's XML reader does it: double-quoted text inside tags, processing instructions and the
// document type is passed over, so a quoted "<" or ">" hides no element from the count below.
class XmlScan
{
public:
    explicit XmlScan(QByteArrayView xml) : m_xml(xml) {}

    qsizetype position() const { return m_position; }
    bool atEnd() const { return m_position >= m_xml.size(); }
    bool startsWith(QByteArrayView text) const
    {
        return m_xml.sliced(std::min(m_position, m_xml.size())).startsWith(text);
    }
    char current() const { return m_xml.at(m_position); }
    char previous() const { return m_xml.at(m_position - 1); }
    void advance(qsizetype count) { m_position += count; }

    // Moves to the next of the characters, passing over quoted text when asked; false at the end.
    bool findAny(QByteArrayView characters, bool skipQuotes)
    {
        for (; !atEnd(); ++m_position) {
            if (skipQuotes && current() == '"') {
                m_position = m_xml.indexOf('"', m_position + 1);
                if (m_position < 0) {
                    m_position = m_xml.size();
                    return false;
                }
            } else if (characters.contains(current())) {
                return true;
            }
        }
        return false;
    }

    // Moves past the text; false when it does not follow.
    bool skipPast(QByteArrayView text, bool skipQuotes)
    {
        for (; !atEnd(); ++m_position) {
            if (startsWith(text)) {
                m_position += text.size();
                return true;
            }
            if (skipQuotes && current() == '"') {
                m_position = m_xml.indexOf('"', m_position + 1);
                if (m_position < 0) {
                    break;
                }
            }
        }
        m_position = m_xml.size();
        return false;
    }

    QByteArrayView slice(qsizetype from) const { return m_xml.sliced(from, m_position - from); }

private:
    QByteArrayView m_xml;
    qsizetype m_position = 0;
};

struct XmlTag
{
    QByteArrayView name;
    bool empty = false;  // "<name/>"
};

// Past a processing instruction, a comment, a CDATA section or the document type, just after its "<";
// false where libplist's reader stops with an error.
bool skipSpecial(XmlScan &scan)
{
    if (scan.startsWith("?")) {
        return scan.skipPast("?>", true);
    }
    if (scan.startsWith("!--")) {
        return scan.skipPast("-->", false);
    }
    if (scan.startsWith("![CDATA[")) {
        return scan.skipPast("]]>", false);
    }
    if (!scan.startsWith("!DOCTYPE")) {
        return false;
    }
    // The document type ends at the first ">" or, with an internal subset, at "]>".
    scan.advance(8);
    if (!scan.findAny("[>", true)) {
        return false;
    }
    if (scan.current() == '>') {
        scan.advance(1);
        return true;
    }
    return scan.skipPast("]>", true);
}

// The element tag just after its "<", moved past; nullopt where libplist's reader stops with an error.
std::optional<XmlTag> readTag(XmlScan &scan)
{
    const qsizetype start = scan.position();
    if (!scan.findAny(" \r\n\t<>", false)) {
        return std::nullopt;
    }
    XmlTag tag{scan.slice(start)};
    if (scan.current() != '>' && !scan.findAny("<>", true)) {
        return std::nullopt;
    }
    if (scan.current() != '>') {
        return std::nullopt;
    }
    tag.empty = scan.previous() == '/';
    if (tag.empty && tag.name.endsWith('/')) {
        tag.name.chop(1);
    }
    scan.advance(1);
    return tag;
}

// How deeply <array> and <dict> elements nest in XML text, counted up to one beyond the maximum and without
// recursion. The scan ends where libplist's reader would end with an error.
qsizetype xmlDepth(QByteArrayView xml)
{
    XmlScan scan(xml);
    qsizetype depth = 0;
    qsizetype deepest = 0;
    while (deepest <= maximumDepth && scan.findAny("<", false)) {
        scan.advance(1);
        if (scan.startsWith("?") || scan.startsWith("!")) {
            if (!skipSpecial(scan)) {
                break;
            }
            continue;
        }
        const std::optional<XmlTag> tag = readTag(scan);
        if (!tag) {
            break;
        }
        if (!tag->empty && (tag->name == "array" || tag->name == "dict")) {
            deepest = std::max(deepest, ++depth);
        } else if ((tag->name == "/array" || tag->name == "/dict") && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Why libplist must not read the data: nesting beyond the maximum, more values or content than the data's size
// allows, or a binary structure that cannot be followed. XML cannot share values, so its size bounds them already.
std::optional<QString> refusal(const QByteArray &data)
{
    const BinaryShape limits{maximumDepth, PropertyList::valueLimit(data.size()),
                             PropertyList::contentLimit(data.size())};
    BinaryShape shape;
    if (data.startsWith("bplist00")) {
        const std::optional<BinaryLayout> layout = binaryLayout(data);
        const std::optional<BinaryShape> binary = layout ? binaryShape(*layout, limits) : std::nullopt;
        if (!binary) {
            return QStringLiteral("damaged binary property list");
        }
        shape = *binary;
    } else {
        shape.depth = xmlDepth(data);
    }
    if (shape.depth > maximumDepth) {
        return QStringLiteral("the property list nests more than %1 levels deep").arg(maximumDepth);
    }
    if (shape.values > limits.values) {
        return QStringLiteral("the property list repeats shared values beyond %1 in all").arg(limits.values);
    }
    if (shape.content > limits.content) {
        return QStringLiteral("the property list repeats shared strings and data beyond %1 characters and bytes in all")
            .arg(limits.content);
    }
    return std::nullopt;
}

} // namespace

QByteArray PropertyList::toBinary(const QVariant &value, QString *error)
{
    Node root = adopt(toNode(value, error));
    if (!root) {
        return {};
    }
    char *binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &binary, &length);
    if (!binary) {
        if (error) {
            *error = QStringLiteral("the property list could not be written");
        }
        return {};
    }
    QByteArray result(binary, qsizetype(length));
    plist_to_bin_free(binary);
    return result;
}

quint64 PropertyList::valueLimit(qsizetype size)
{
    return 4 * quint64(std::max<qsizetype>(size, 0));
}

quint64 PropertyList::contentLimit(qsizetype size)
{
    return 64 * quint64(std::max<qsizetype>(size, 0));
}

bool PropertyList::isNumber(const QVariant &value)
{
    const int typeId = value.typeId();
    return isSignedInteger(typeId) || isUnsignedInteger(typeId) || typeId == QMetaType::Bool
        || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

std::optional<QVariant> PropertyList::read(const QByteArray &data, QString *error)
{
    if (const std::optional<QString> refused = refusal(data)) {
        if (error) {
            *error = *refused;
        }
        return std::nullopt;
    }
    plist_t node = nullptr;
    if (!data.isEmpty() && quint64(data.size()) <= std::numeric_limits<uint32_t>::max()) {
        plist_from_memory(data.constData(), uint32_t(data.size()), &node);
    }
    if (!node) {
        if (error) {
            *error = data.startsWith("bplist") ? QStringLiteral("damaged binary property list")
                                               : QStringLiteral("not a property list");
        }
        return std::nullopt;
    }
    Node root = adopt(node);
    return fromNode(root.get());
}
