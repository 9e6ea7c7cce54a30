#pragma once

#include <QString>
#include <QVariantMap>

// One storage connection: a string-keyed dictionary as the connection store keeps it. A missing string reads as
// empty and a missing boolean as false.
class ConnectionRecord
{
public:
    ConnectionRecord() = default;
    explicit ConnectionRecord(QVariantMap fields);

    // A new record: "name" "New Connection", "created" now, a new upper-case UUID "key" and the type.
    static ConnectionRecord create(const QString &uploadMethod);

    bool isNull() const;
    QString key() const;
    QString name() const;
    void setName(const QString &name);
    // The connection type; "scp" also when "uploadMethod" is absent or empty.
    QString type() const;

    QString string(const QString &field) const;
    bool flag(const QString &field) const;
    void setString(const QString &field, const QString &value);
    void setFlag(const QString &field, bool value);
    void remove(const QString &field);

    // SSH key files: on Linux the plain path, as UTF-8 data under "publicKeyBookmark" or "privateKeyBookmark".
    QString keyFile(const QString &field) const;
    void setKeyFile(const QString &field, const QString &path);  // an empty path removes the field

    const QVariantMap &fields() const;

private:
    QVariantMap m_fields;
};
