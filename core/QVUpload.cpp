#include "core/QVUpload.h"

#include <utility>

QVUpload::QVUpload(QVariantMap data) : m_data(std::move(data))
{
}

QVariant QVUpload::valueForKey(const QString &key) const
{
    return m_data.value(key);
}

bool QVUpload::fromSync() const
{
    return m_fromSync;
}

void QVUpload::setFromSync(bool fromSync)
{
    m_fromSync = fromSync;
}

void QVUpload::deleteFromServer(std::function<void(bool deleted)> finished)
{
    finished(false);
}
