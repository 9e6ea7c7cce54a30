#include "settings/connections/ConnectionRecordValidator.h"

#include "core/connections/ConnectionFields.h"
#include "settings/SettingsStrings.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace Type = ConnectionFields::Type;
namespace Field = ConnectionFields::Field;
namespace Text = SettingsStrings::Text;
using Scope = ConnectionRecordValidator::Scope;

namespace {

struct Check
{
    QString type;
    bool validationOnly;
    std::function<bool(const ConnectionRecord &, const ConnectionForm &)> passes;
    QString title;
    QString message;
};

bool filled(std::initializer_list<QString> texts)
{
    return std::none_of(texts.begin(), texts.end(), [](const QString &text) { return text.isEmpty(); });
}

bool hasNoScheme(const QString &text)
{
    return !text.contains("http://") && !text.contains("https://");
}

// In the order they run; the first that fails is reported.
const QList<Check> &checks()
{
    static const QList<Check> table = {
        {Type::scp, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.hostname, f.username, f.savePath, f.url});
         },
         Text::credentialsMissing, Text::scpMissing},
        {Type::azure, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.azureStorageAccount, f.azureSas, f.azureContainer});
         },
         Text::credentialsMissing, Text::azureMissing},
        {Type::azure, false,
         [](const ConnectionRecord &, const ConnectionForm &f) { return f.azureSas.startsWith("?"); },
         Text::sasFormatTitle, Text::sasFormatMessage},
        {Type::azure, false,
         [](const ConnectionRecord &, const ConnectionForm &f) { return hasNoScheme(f.azureStorageAccount); },
         Text::storageAccountFormatTitle, Text::storageAccountFormatMessage},
        {Type::s3, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.s3_bucket, f.s3_access_key, f.s3_secret_key});
         },
         Text::credentialsMissing, Text::s3Missing},
        {Type::customS3, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.customS3_bucket, f.customS3_privatekey, f.customS3_accesskey, f.customS3_server});
         },
         Text::credentialsMissing, Text::connectionMissing},
        {Type::b2, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.b2_appId, f.b2_accountId, f.b2_bucketName, f.b2_bucketId});
         },
         Text::credentialsMissing, Text::connectionMissing},
        {Type::rackspace, false,
         [](const ConnectionRecord &, const ConnectionForm &f) {
             return filled({f.rackspace_username, f.rackspace_apikey, f.rackspace_container});
         },
         Text::credentialsMissing, Text::rackspaceMissing},
        // The sign-in writes these into the record; the panel has no form.
        {Type::fwcloud, true,
         [](const ConnectionRecord &r, const ConnectionForm &) {
             return filled({r.string(Field::token), r.string(Field::email)});
         },
         Text::credentialsMissing, Text::fwcloudMissing},
    };
    return table;
}

bool applies(const Check &check, const QString &type, Scope scope)
{
    return check.type == type && (scope == Scope::Validation || !check.validationOnly);
}

}

bool ConnectionRecordValidator::hasChecks(const QString &type, Scope scope)
{
    return std::any_of(checks().begin(), checks().end(),
                       [&](const Check &check) { return applies(check, type, scope); });
}

std::optional<ConnectionRecordValidator::Failure> ConnectionRecordValidator::check(const ConnectionRecord &record,
                                                                                   const ConnectionForm &form,
                                                                                   Scope scope)
{
    for (const Check &check : checks()) {
        if (applies(check, record.type(), scope) && !check.passes(record, form))
            return Failure{check.title, check.message};
    }
    return std::nullopt;
}

QString ConnectionRecordValidator::logLine(const QString &type, Scope scope)
{
    struct Lines
    {
        QString validation;
        QString saveButton;
    };
    // Azure logs "Saving" in both cases.
    static const QHash<QString, Lines> lines = {
        {Type::scp, {"Validating for scp...", "Saving for scp..."}},
        {Type::azure, {"Saving for Azure...", "Saving for Azure..."}},
        {Type::s3, {"Validating for s3...", "Saving for s3..."}},
        {Type::customS3, {"Validating for customs3...", "Saving for customs3..."}},
        {Type::b2, {"Validating for b2...", "Saving for b2..."}},
        {Type::rackspace, {"Validating for rackspace...", "Saving for rackspace..."}},
    };
    const Lines found = lines.value(type);
    return scope == Scope::Validation ? found.validation : found.saveButton;
}

QString ConnectionRecordValidator::automaticName(const QString &type, const ConnectionForm &form)
{
    if (type == Type::scp)
        return QString("%1@%2").arg(form.username, form.hostname);
    if (type == Type::azure)
        return QString("%1/%2").arg(form.azureStorageAccount, form.azureContainer);
    if (type == Type::s3)
        return form.s3_bucket;
    if (type == Type::customS3)
        return form.customS3_bucket;
    if (type == Type::b2)
        return form.b2_bucketName;
    if (type == Type::rackspace)
        return form.rackspace_container;
    return {};
}
