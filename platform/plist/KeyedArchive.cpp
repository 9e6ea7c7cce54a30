/*
 * Converts QVariant trees to and from keyed archives in binary property list form. ArchiveWriter
 * flattens values into one object table, where each object is addressed by a PlistUid index.
 * Strings and class descriptions are stored once and reused, while collections, dates, URLs and
 * null become instances carrying a $class reference. ArchiveReader parses the property list and
 * checks its header. It then follows references recursively, remembering each decoded object,
 * refusing cycles and excessive depth, and charging every reuse of a shared object against limits
 * derived from the input size. Each public function uses a fresh writer or reader and copies out
 * its error text.
 */
#include "platform/plist/KeyedArchive.h"

#include "platform/plist/PlistUid.h"
#include "platform/plist/PropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// NSDate counts seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateMsecs = 978307200000LL;
// Written as $version by finish() and required exactly by load(), so an archive with any other
// value is refused.
constexpr qlonglong archiveVersion = 100000;
// Deeper nesting than any setting needs; it keeps hostile archives from exhausting the stack.
constexpr int maximumDepth = 256;

// Slot 0 of every object table holds this marker, and a reference to index 0 means nil.
const QString nullMarker = QStringLiteral("$null");
const QString classKey = QStringLiteral("$class");

// Only a PlistUid inside a QVariant counts as a reference. A plain integer is an inline number.
bool isUid(const QVariant &value)
{
    return value.typeId() == qMetaTypeId<PlistUid>();
}

class ArchiveWriter
{
public:
    // An invalid variant becomes the nil reference 0 without adding an entry. Numbers and byte
    // arrays get a new entry on each use, while strings are shared through encodeString(). A
    // QStringList goes through toList() and is archived as an NSArray of strings.
    std::optional<PlistUid> encode(const QVariant &value)
    {
        const int typeId = value.typeId();
        if (!value.isValid()) {
            return PlistUid{0};
        }
        if (PropertyList::isNumber(value) || typeId == QMetaType::QByteArray) {
            return append(value);
        }
        switch (typeId) {
        case QMetaType::QString:
            return encodeString(value.toString());
        case QMetaType::QDateTime:
            return encodeDate(value.toDateTime());
        case QMetaType::QUrl:
            return encodeUrl(value.toUrl());
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return encodeArray(value.toList());
        case QMetaType::QVariantMap:
            return encodeDictionary(value.toMap());
        case QMetaType::Nullptr:
            return encodeInstance({"NSNull", "NSObject"}, [] { return QVariantMap(); });
        default:
            return fail(QStringLiteral("a value of type %1 cannot be archived").arg(value.typeName()));
        }
    }

    // top maps each top-level name to a reference into m_objects. Any failure of the binary
    // conversion is reported through error.
    QByteArray finish(const QVariantMap &top, QString *error) const
    {
        const QVariantMap archive{
            {"$version", archiveVersion},
            {"$archiver", QStringLiteral("NSKeyedArchiver")},
            {"$top", top},
            {"$objects", m_objects},
        };
        return PropertyList::toBinary(archive, error);
    }

    QString error;

private:
    using Fields = std::optional<QVariantMap>;

    std::nullopt_t fail(const QString &reason)
    {
        error = reason;
        return std::nullopt;
    }

    // The returned index is the entry's position, so the first append after construction yields 1,
    // because slot 0 already holds $null.
    PlistUid append(const QVariant &object)
    {
        m_objects << object;
        return PlistUid{quint64(m_objects.size() - 1)};
    }

    // Equal texts share one entry, so a string is stored once however often it is archived.
    PlistUid encodeString(const QString &text)
    {
        auto known = m_strings.constFind(text);
        if (known != m_strings.constEnd()) {
            return *known;
        }
        return m_strings.insert(text, append(text)).value();
    }

    // Descriptions are looked up by the first class name only, so a later hierarchy with the same
    // first name reuses the earlier description.
    PlistUid classReference(const QStringList &hierarchy)
    {
        auto known = m_classes.constFind(hierarchy.first());
        if (known != m_classes.constEnd()) {
            return *known;
        }
        const QVariantMap description{{"$classname", hierarchy.first()}, {"$classes", hierarchy}};
        return m_classes.insert(hierarchy.first(), append(description)).value();
    }

    // The instance takes its index before its contents, so the root object is always object 1.
    std::optional<PlistUid> encodeInstance(const QStringList &hierarchy, const std::function<Fields()> &encodeFields)
    {
        // An invalid placeholder reserves the index. It is replaced at the end by the fields, so
        // contents encoded meanwhile get higher indexes. On failure the placeholder is left
        // behind, and archiveTopLevel() then returns an empty result.
        const PlistUid reference = append(QVariant());
        Fields fields = encodeFields();
        if (!fields) {
            return std::nullopt;
        }
        // The $class entry is added after the fields, so a new class description lands after the
        // instance's contents in the table.
        fields->insert(classKey, QVariant::fromValue(classReference(hierarchy)));
        m_objects[qsizetype(reference.value)] = *fields;
        return reference;
    }

    std::optional<PlistUid> encodeDate(const QDateTime &date)
    {
        if (!date.isValid()) {
            return fail(QStringLiteral("an invalid date cannot be archived"));
        }
        // Seconds from the NSDate reference point. For example, 2001-01-01T00:00:01.500Z gives
        // (978307201500 − 978307200000) / 1000 = 1.5.
        const double seconds = double(date.toMSecsSinceEpoch() - referenceDateMsecs) / 1000.0;
        return encodeInstance({"NSDate", "NSObject"}, [seconds] { return QVariantMap{{"NS.time", seconds}}; });
    }

    std::optional<PlistUid> encodeUrl(const QUrl &url)
    {
        if (!url.isValid() || url.isEmpty()) {
            return fail(QStringLiteral("an invalid URL cannot be archived"));
        }
        // The URL is stored as its fully encoded text with a nil base, so the reader resolves it
        // against nothing.
        return encodeInstance({"NSURL", "NSObject"}, [&]() -> Fields {
            return QVariantMap{
                {"NS.base", QVariant::fromValue(PlistUid{0})},
                {"NS.relative", QVariant::fromValue(encodeString(url.toString(QUrl::FullyEncoded)))},
            };
        });
    }

    // Order is kept. The first failing element stops the loop, with error already set either by
    // fail() here or by the nested encode().
    std::optional<QVariantList> encodeAll(const QVariantList &values)
    {
        QVariantList references;
        references.reserve(values.size());
        for (const QVariant &value : values) {
            // Collections cannot hold nil; a standard reader would refuse the whole archive.
            if (!value.isValid()) {
                return fail(QStringLiteral("an array or dictionary cannot hold nil"));
            }
            const std::optional<PlistUid> reference = encode(value);
            if (!reference) {
                return std::nullopt;
            }
            references << QVariant::fromValue(*reference);
        }
        return references;
    }

    std::optional<PlistUid> encodeArray(const QVariantList &items)
    {
        return encodeInstance({"NSArray", "NSObject"}, [&]() -> Fields {
            const std::optional<QVariantList> objects = encodeAll(items);
            if (!objects) {
                return std::nullopt;
            }
            return QVariantMap{{"NS.objects", *objects}};
        });
    }

    std::optional<PlistUid> encodeDictionary(const QVariantMap &map)
    {
        // Key strings are encoded before any value, and both key and value lists come out in key
        // order, so positions pair up. For {"a": "x", "b": "x"} in a new writer: the instance
        // takes 1, "a" takes 2, "b" takes 3, both "x" share 4, and the NSDictionary description
        // takes 5.
        return encodeInstance({"NSDictionary", "NSObject"}, [&]() -> Fields {
            QVariantList keys;
            for (const QString &key : map.keys()) {
                keys << QVariant::fromValue(encodeString(key));
            }
            const std::optional<QVariantList> objects = encodeAll(map.values());
            if (!objects) {
                return std::nullopt;
            }
            return QVariantMap{{"NS.keys", keys}, {"NS.objects", *objects}};
        });
    }

    // Starts with the $null marker so real objects begin at index 1.
    QVariantList m_objects{nullMarker};
    QHash<QString, PlistUid> m_classes;
    QHash<QString, PlistUid> m_strings;
};

class ArchiveReader
{
public:
    // Must succeed before decodeRoot() or decodeTopLevel() is called. Each refusal leaves its
    // reason in error.
    bool load(const QByteArray &data)
    {
        const std::optional<QVariant> plist = PropertyList::read(data, &error);
        if (!plist) {
            return false;
        }
        // The limits depend on the size of the input, so a larger archive may reuse shared objects
        // more often in total.
        m_limits = {PropertyList::valueLimit(data.size()), PropertyList::contentLimit(data.size())};
        const QVariantMap archive = plist->toMap();
        if (archive.value("$archiver").toString() != "NSKeyedArchiver"
            || archive.value("$version") != QVariant(archiveVersion)) {
            return refuse(QStringLiteral("not a keyed archive"));
        }
        m_objects = archive.value("$objects").toList();
        // value(0) yields an invalid variant for an empty table, so an empty $objects is refused
        // here too.
        if (m_objects.value(0) != QVariant(nullMarker)) {
            return refuse(QStringLiteral("the archive's object table does not start with $null"));
        }
        const QVariant top = archive.value("$top");
        if (top.typeId() != QMetaType::QVariantMap) {
            return refuse(QStringLiteral("the archive has no top-level objects"));
        }
        m_top = top.toMap();
        return true;
    }

    // Each $top entry is decoded at depth 0, with references entering at depth 1. The first
    // failure discards everything.
    std::optional<QVariantMap> decodeTopLevel()
    {
        QVariantMap objects;
        for (const QString &key : m_top.keys()) {
            const std::optional<QVariant> object = field(m_top, key, 0);
            if (!object) {
                return std::nullopt;
            }
            objects.insert(key, *object);
        }
        return objects;
    }

    // A root that refers to index 0 decodes to an invalid QVariant, which is still returned as a
    // result rather than a failure.
    std::optional<QVariant> decodeRoot()
    {
        if (!isUid(m_top.value("root"))) {
            return fail(QStringLiteral("the archive has no root object"));
        }
        return field(m_top, "root", 0);
    }

    QString error;

private:
    std::nullopt_t fail(const QString &reason)
    {
        error = reason;
        return std::nullopt;
    }

    bool refuse(const QString &reason)
    {
        error = reason;
        return false;
    }

    // Shared objects are decoded once, but the value stands for each use of them: every later walk over it
    // (comparing, archiving again) pays for each use, and writing it copies its strings and data at each, so the
    // uses, their content and the levels are counted as if copied.
    std::optional<QVariant> decodeObject(const PlistUid &reference, int depth)
    {
        const quint64 index = reference.value;
        if (index >= quint64(m_objects.size())) {
            return fail(QStringLiteral("object reference %1 is out of range").arg(index));
        }
        // Nil costs nothing and is never remembered.
        if (index == 0) {
            return QVariant();
        }
        // A remembered object is charged again with its full recorded cost, and its deepest level
        // is counted from this use. For example, an object recorded with height 3 and cost {4,
        // 100}, reached again at depth 10, adds 4 uses and 100 characters and raises m_deepest to
        // 13.
        if (const auto known = m_decoded.constFind(index); known != m_decoded.cend()) {
            return counted(known->value, known->cost, depth + known->height);
        }
        // Cycles are caught before the depth check, so a reference back to an object still being
        // decoded is refused at once.
        if (m_inProgress.contains(index)) {
            return fail(QStringLiteral("object %1 contains itself").arg(index));
        }
        if (depth > maximumDepth) {
            return fail(QStringLiteral("the archive is nested too deeply"));
        }
        m_inProgress.insert(index);
        const Cost before = m_cost;
        // m_deepest restarts at this depth so the subtree's deepest level gives its height, then
        // it is restored to the larger of that and the caller's value.
        const int deepestBefore = std::exchange(m_deepest, depth);
        const QVariant &entry = m_objects.at(qsizetype(index));
        // The object counts as one use plus its own inline content. Nested objects add their own
        // costs during decodeEntry(), so the difference from before is the whole subtree's cost.
        std::optional<QVariant> object = counted(decodeEntry(entry, depth), {1, contentOf(entry)}, depth);
        const int height = m_deepest - depth;
        m_deepest = std::max(m_deepest, deepestBefore);
        m_inProgress.remove(index);
        if (object) {
            // Only successful decodes are remembered. A failure ends the whole decode anyway.
            m_decoded.insert(index, {*object, {m_cost.uses - before.uses, m_cost.content - before.content}, height});
        }
        return object;
    }

    // What the uses of shared objects add up to: the objects, and the characters of strings and bytes of data.
    struct Cost
    {
        quint64 uses = 0;
        quint64 content = 0;
    };

    // The strings and data of an entry: itself, or the fields an instance holds inline.
    static quint64 contentOf(const QVariant &entry)
    {
        switch (entry.typeId()) {
        case QMetaType::QString:
            return quint64(entry.toString().size());
        case QMetaType::QByteArray:
            return quint64(entry.toByteArray().size());
        case QMetaType::QVariantMap: {
            quint64 content = 0;
            for (const QVariant &field : entry.toMap()) {
                content += field.typeId() == QMetaType::QVariantMap ? 0 : contentOf(field);
            }
            return content;
        }
        default:
            return 0;
        }
    }

    // The object as one more use of it, or the failure when the archive grows too large or too deep with it.
    std::optional<QVariant> counted(const std::optional<QVariant> &object, const Cost &cost, int deepest)
    {
        if (!object) {
            return std::nullopt;
        }
        m_cost.uses += cost.uses;
        m_cost.content += cost.content;
        m_deepest = std::max(m_deepest, deepest);
        if (m_deepest > maximumDepth) {
            return fail(QStringLiteral("the archive is nested too deeply"));
        }
        if (m_cost.uses > m_limits.uses) {
            return fail(QStringLiteral("the archive uses shared objects more than %1 times in all").arg(m_limits.uses));
        }
        if (m_cost.content > m_limits.content) {
            return fail(QStringLiteral("the archive uses shared strings and data beyond %1 characters and bytes in all")
                            .arg(m_limits.content));
        }
        return object;
    }

    // Maps are instances. Lists and references may only appear inside instances. Strings, numbers,
    // data and other scalars are returned as they are.
    std::optional<QVariant> decodeEntry(const QVariant &entry, int depth)
    {
        switch (entry.typeId()) {
        case QMetaType::QVariantMap:
            return decodeInstance(entry.toMap(), depth);
        case QMetaType::QVariantList:
            return fail(QStringLiteral("an object of the archive is a bare array"));
        default:
            if (isUid(entry)) {
                return fail(QStringLiteral("an object of the archive is a bare reference"));
            }
            return entry;
        }
    }

    // A field holds either its value inline or a reference to an object.
    std::optional<QVariant> field(const QVariantMap &fields, const QString &key, int depth)
    {
        const QVariant value = fields.value(key);
        if (isUid(value)) {
            return decodeObject(value.value<PlistUid>(), depth + 1);
        }
        return value;
    }

    // A missing field, or one referring to nil, gives an invalid variant whose type never matches,
    // so it fails here.
    std::optional<QVariant> typedField(const QVariantMap &fields, const QString &key, int typeId, int depth)
    {
        const std::optional<QVariant> value = field(fields, key, depth);
        if (value && value->typeId() != typeId) {
            return fail(QStringLiteral("the field %1 has the wrong type").arg(key));
        }
        return value;
    }

    // Every element must be a reference. Inline values in these lists are refused.
    std::optional<QVariantList> referencedObjects(const QVariantMap &fields, const QString &key, int depth)
    {
        const QVariant list = fields.value(key);
        if (list.typeId() != QMetaType::QVariantList) {
            return fail(QStringLiteral("the field %1 is not a list of objects").arg(key));
        }
        QVariantList objects;
        for (const QVariant &reference : list.toList()) {
            if (!isUid(reference)) {
                return fail(QStringLiteral("the field %1 is not a list of objects").arg(key));
            }
            const std::optional<QVariant> object = decodeObject(reference.value<PlistUid>(), depth + 1);
            if (!object) {
                return std::nullopt;
            }
            objects << *object;
        }
        return objects;
    }

    // The class description is read straight from the table, not through decodeObject(), so it is
    // neither remembered nor charged. Index 0 is refused.
    std::optional<QString> className(const QVariantMap &fields)
    {
        const QVariant reference = fields.value(classKey);
        const quint64 index = reference.value<PlistUid>().value;
        if (!isUid(reference) || index == 0 || index >= quint64(m_objects.size())) {
            return fail(QStringLiteral("an object of the archive has no class"));
        }
        const QVariant name = m_objects.at(qsizetype(index)).toMap().value("$classname");
        if (name.typeId() != QMetaType::QString) {
            return fail(QStringLiteral("an object of the archive has no class"));
        }
        return name.toString();
    }

    // Class names must match exactly. Mutable and immutable variants are read alike, and any other
    // class is refused.
    std::optional<QVariant> decodeInstance(const QVariantMap &fields, int depth)
    {
        const std::optional<QString> name = className(fields);
        if (!name) {
            return std::nullopt;
        }
        if (name == "NSString" || name == "NSMutableString") {
            return typedField(fields, "NS.string", QMetaType::QString, depth);
        }
        if (name == "NSData" || name == "NSMutableData") {
            return typedField(fields, "NS.data", QMetaType::QByteArray, depth);
        }
        if (name == "NSDate") {
            return decodeDate(fields);
        }
        if (name == "NSURL") {
            return decodeUrl(fields, depth);
        }
        if (name == "NSArray" || name == "NSMutableArray") {
            const std::optional<QVariantList> items = referencedObjects(fields, "NS.objects", depth);
            return items ? std::optional<QVariant>(*items) : std::nullopt;
        }
        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            return decodeDictionary(fields, depth);
        }
        if (name == "NSNull") {
            return QVariant::fromValue(nullptr);
        }
        return fail(QStringLiteral("objects of class %1 cannot be read").arg(*name));
    }

    std::optional<QVariant> decodeDate(const QVariantMap &fields)
    {
        const QVariant time = fields.value("NS.time");
        const double seconds = time.toDouble();
        // Beyond about 3000 years either way the milliseconds no longer fit a date.
        if (!PropertyList::isNumber(time) || !std::isfinite(seconds) || std::fabs(seconds) > 1e11) {
            return fail(QStringLiteral("a date of the archive is out of range"));
        }
        // For example, NS.time 1.5 gives llround(1500) + 978307200000 milliseconds, that is
        // 2001-01-01T00:00:01.500 UTC.
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000) + referenceDateMsecs, Qt::UTC);
    }

    std::optional<QVariant> decodeUrl(const QVariantMap &fields, int depth)
    {
        // The relative part is only read once the base has decoded. A nil base, as encodeUrl()
        // writes, leaves the relative URL unresolved.
        const std::optional<QVariant> base = field(fields, "NS.base", depth);
        const std::optional<QVariant> relative = base ? typedField(fields, "NS.relative", QMetaType::QString, depth)
                                                      : std::nullopt;
        if (!relative) {
            return std::nullopt;
        }
        if (base->isValid() && base->typeId() != QMetaType::QUrl) {
            return fail(QStringLiteral("the base of a URL is not a URL"));
        }
        const QUrl url(relative->toString());
        return base->isValid() ? base->toUrl().resolved(url) : url;
    }

    std::optional<QVariant> decodeDictionary(const QVariantMap &fields, int depth)
    {
        const std::optional<QVariantList> keys = referencedObjects(fields, "NS.keys", depth);
        const std::optional<QVariantList> objects = keys ? referencedObjects(fields, "NS.objects", depth)
                                                         : std::nullopt;
        if (!objects) {
            return std::nullopt;
        }
        // Keys and objects are paired by position. A repeated key keeps the object that comes
        // last, because insert() replaces.
        if (keys->size() != objects->size()) {
            return fail(QStringLiteral("a dictionary of the archive does not have as many keys as objects"));
        }
        QVariantMap map;
        for (qsizetype i = 0; i < keys->size(); ++i) {
            if (keys->at(i).typeId() != QMetaType::QString) {
                return fail(QStringLiteral("a dictionary of the archive has a key that is not a string"));
            }
            map.insert(keys->at(i).toString(), objects->at(i));
        }
        return map;
    }

    // The record behind the re-charging of shared objects in decodeObject().
    struct Decoded
    {
        QVariant value;
        Cost cost;  // of objects in it, itself included
        int height;  // levels below it
    };

    QVariantList m_objects;
    QVariantMap m_top;
    QHash<quint64, Decoded> m_decoded;
    // A running total for the whole decode, compared against m_limits in counted().
    Cost m_cost;
    Cost m_limits;
    int m_deepest = 0;
    // Indexes currently on the decoding path, used to detect cycles.
    QSet<quint64> m_inProgress;
};

// A null error pointer is allowed, and the reason is then dropped.
template<typename T>
std::optional<T> reportFailure(const QString &reason, QString *error)
{
    if (error) {
        *error = reason;
    }
    return std::nullopt;
}

} // namespace

QByteArray KeyedArchive::archive(const QVariant &root, QString *error)
{
    // Stores the value under "root", the key decodeRoot() requires.
    return archiveTopLevel({{"root", root}}, error);
}

QByteArray KeyedArchive::archiveTopLevel(const QVariantMap &objects, QString *error)
{
    ArchiveWriter writer;
    QVariantMap top;
    // An empty map yields an archive with an empty $top. The first value that cannot be archived
    // ends the call with an empty QByteArray.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const std::optional<PlistUid> reference = writer.encode(it.value());
        if (!reference) {
            if (error) {
                *error = writer.error;
            }
            return {};
        }
        top.insert(it.key(), QVariant::fromValue(*reference));
    }
    return writer.finish(top, error);
}

std::optional<QVariant> KeyedArchive::unarchive(const QByteArray &data, QString *error)
{
    ArchiveReader reader;
    // The error comes from either load() or decodeRoot(), whichever failed first.
    std::optional<QVariant> root = reader.load(data) ? reader.decodeRoot() : std::nullopt;
    return root ? root : reportFailure<QVariant>(reader.error, error);
}

std::optional<QVariantMap> KeyedArchive::unarchiveTopLevel(const QByteArray &data, QString *error)
{
    ArchiveReader reader;
    std::optional<QVariantMap> objects = reader.load(data) ? reader.decodeTopLevel() : std::nullopt;
    return objects ? objects : reportFailure<QVariantMap>(reader.error, error);
}
