/*
 * Converts between nested QVariant values and libplist nodes, and writes or reads whole property
 * lists. toBinary turns a QVariant into a node tree with toNode, which recurses through arrayNode
 * and dictionaryNode, then serializes the tree to binary. read parses bytes into a node tree and
 * turns it back into a QVariant with fromNode. Integers above the qint64 range and dates outside
 * the accessors' 32-bit seconds go through one XML element instead. Every node tree is held by a
 * Node, so it is freed on failure and when a call returns.
 */
#include "platform/PropertyList.h"

#include "platform/PlistUid.h"

#include <QDateTime>
#include <QStringList>

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Node = std::unique_ptr<void, decltype(&plist_free)>;

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateMsecs = 978307200000LL;

// Hands the node to plist_free when the Node goes out of scope; release() gives ownership back to
// the caller, as the builders do on success.
Node adopt(plist_t node)
{
    return Node(node, &plist_free);
}

// libplist 2.2 keeps 128-bit integers and dates beyond the 32-bit second range intact, but its
// accessors cannot hand them out or take them in; its XML form carries them, so those rare values go
// through one XML element.
plist_t nodeFromXmlElement(const QString &element)
{
    // The root stays nullptr if the XML does not parse, so callers see a failure as a null node.
    const QByteArray xml = QStringLiteral("<plist version=\"1.0\">%1</plist>").arg(element).toUtf8();
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return node;
}

// Serializes the node to XML and returns the text of its one element, for example "-5" from
// "<plist version=\"1.0\"><integer>-5</integer></plist>". Returns an empty string when
// serialization yields nothing.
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
    // Skips the <plist …> opening tag, then the element's own opening tag, and takes the text up
    // to the next '<'.
    const int start = text.indexOf('>', text.indexOf("<plist")) + 1;
    const int open = text.indexOf('>', start) + 1;
    return text.mid(open, text.indexOf('<', open) - open).trimmed();
}

// Bool is left out here and in isUnsignedInteger, so toNode writes it as a boolean rather than an
// integer.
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
    // Values up to qint64 max use the accessor. A larger one, such as 18446744073709551615, is
    // written as XML text instead.
    if (value <= quint64(std::numeric_limits<qint64>::max())) {
        return plist_new_uint(value);
    }
    return nodeFromXmlElement(QStringLiteral("<integer>%1</integer>").arg(value));
}

plist_t dateNode(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceDateMsecs;
    // Rounds towards minus infinity, so the fraction is never negative. For example, msecs -1500
    // gives seconds -2 and a fraction of 500000 µs.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        // Whole seconds only: libplist's XML dates carry no fraction.
        return nodeFromXmlElement(QStringLiteral("<date>%1</date>").arg(date.toUTC().toString(Qt::ISODate)));
    }
    return plist_new_date(int32_t(seconds), int32_t((msecs - seconds * 1000) * 1000));
}

plist_t toNode(const QVariant &value, QString *error);

// Stops at the first item with no property-list form and returns null. The Node frees the partly
// built array, and the error text is already set by toNode.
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
        // The dictionary takes ownership of node. Keys are stored as UTF-8, in the QVariantMap's
        // sorted key order.
        plist_dict_set_item(dictionary.get(), it.key().toUtf8().constData(), node);
    }
    return dictionary.release();
}

plist_t toNode(const QVariant &value, QString *error)
{
    const int typeId = value.typeId();
    if (isSignedInteger(typeId)) {
        // A signed value is stored as its 64-bit pattern, so -1 becomes 0xFFFFFFFFFFFFFFFF.
        // integerValue tells this apart from a large unsigned value by the sign in the node's XML
        // text.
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
        // An invalid QDateTime breaks out of the switch and is reported as an error.
        if (value.toDateTime().isValid()) {
            return dateNode(value.toDateTime());
        }
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // toList turns a QStringList into a list of QString variants, so both types become arrays
        // of strings.
        return arrayNode(value.toList(), error);
    case QMetaType::QVariantMap:
        return dictionaryNode(value.toMap(), error);
    default:
        // The PlistUid type id is not a compile-time constant, so it is checked in default rather
        // than given its own case.
        if (typeId == qMetaTypeId<PlistUid>()) {
            return plist_new_uid(value.value<PlistUid>().value);
        }
    }
    // Reached by null variants, invalid dates and every unsupported type.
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
    // Only values above qint64 max pay for the XML round trip. 2^63 with text
    // "9223372036854775808" stays unsigned, while a negative stored pattern comes back as
    // qlonglong.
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
    // Int32 min is read as the accessor's sign that the date is out of its range. The XML text
    // then supplies the date to the whole second.
    if (seconds == std::numeric_limits<int32_t>::min()) {
        // Out of the accessor's range: the XML form has the date to the second.
        return QDateTime::fromString(xmlElementText(node), Qt::ISODate).toUTC();
    }
    // The accessor truncates towards zero and drops the sign of the fraction.
    const qint64 fractionMsecs = std::llround(micros / 1000.0);
    // Puts the sign back: seconds -1 and micros 500000 give -1500 ms, matching what dateNode wrote
    // for -1500.
    const qint64 msecs = qint64(seconds) * 1000 + (seconds < 0 ? -fractionMsecs : fractionMsecs);
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateMsecs, Qt::UTC);
}

// Recurses through arrays and dictionaries. Strings and data are copied into Qt types, so nothing
// points into the node afterwards, and unknown node types become an invalid QVariant.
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
        QVariantList items;
        const uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            items << fromNode(plist_array_get_item(node, i));
        }
        return items;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        // Each key returned by the iterator is copied and then freed with free(). The loop ends
        // when no key is returned, after which the iterator itself is freed.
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

} // namespace

// An empty QByteArray means failure. The error text comes from toNode for an unsupported value, or
// is set here when serialization fails.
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

// Bool counts as a number here, along with every integer and floating-point type that toNode
// accepts.
bool PropertyList::isNumber(const QVariant &value)
{
    const int typeId = value.typeId();
    return isSignedInteger(typeId) || isUnsignedInteger(typeId) || typeId == QMetaType::Bool
        || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

std::optional<QVariant> PropertyList::read(const QByteArray &data, QString *error)
{
    plist_t node = nullptr;
    // Empty data, and data too large for libplist's 32-bit length, are never parsed. Both are
    // reported as not a property list.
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
    // The tree is freed when read returns, which is sound because fromNode has already copied
    // every value out of it.
    Node root = adopt(node);
    return fromNode(root.get());
}
