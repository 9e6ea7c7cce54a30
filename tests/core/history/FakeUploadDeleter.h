#pragma once

#include "core/CoreStrings.h"
#include "core/history/UploadDeleter.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <ostream>

// Stands in for the upload engine: keeps every delete it is asked for and answers later on the main thread, as the
// engine does, with the answer it was given (a confirmed delete unless told otherwise). Every record's account has
// the connection it was given, none unless told.
class FakeUploadDeleter : public UploadDeleter
{
public:
    struct Call
    {
        QVariantMap record;
        QString connectionKey;

        bool operator==(const Call &other) const = default;
        friend void PrintTo(const Call &call, std::ostream *out)
        {
            *out << "deleteUpload(" << call.record.value(CoreStrings::uploadedTo).toString().toStdString() << ", "
                 << call.connectionKey.toStdString() << ')';
        }
    };

    void deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished) override;
    QString sameAccountConnection(const QVariantMap &) const override { return m_sameAccount; }

    void setAnswer(bool deleted) { m_answer = deleted; }
    void setSameAccountConnection(const QString &connectionKey) { m_sameAccount = connectionKey; }
    const QList<Call> &calls() const { return m_calls; }

private:
    bool m_answer = true;
    QString m_sameAccount;
    QList<Call> m_calls;
};
