/*
 * Runs the checks a connector's form declares for a record's type. Each check requires its named
 * fields to be non-empty and may add a predicate of its own. Checks marked onRecord read the saved
 * record and run only in the Validation scope; the others read the editor's form and run in every
 * scope. check reports the first failing check in declared order. The log line and the automatic
 * name also come from the type's form.
 */
#include "settings/connections/ConnectionRecordValidator.h"

#include "upload/contract/ConnectorRegistry.h"

#include <algorithm>

using Scope = ConnectionRecordValidator::Scope;
using Check = ConnectorForm::Check;

namespace {

ConnectorForm formOf(const QString &type)
{
    return ConnectorRegistry::shared().descriptor(type).form;
}

bool applies(const Check &check, Scope scope)
{
    return scope == Scope::Validation || !check.onRecord;
}

// A check on the record reads the fields it names as texts.
ConnectionForm recordTexts(const Check &check, const ConnectionRecord &record)
{
    // Only the named fields are copied into an otherwise empty form, so a predicate that reads any
    // other field sees it as empty.
    ConnectionForm texts;
    for (const QString &field : check.filled)
        texts.setText(field, record.string(field));
    return texts;
}

bool passes(const Check &check, const ConnectionForm &form)
{
    const bool filled = std::none_of(check.filled.begin(), check.filled.end(),
                                     [&](const QString &name) { return form.text(name).isEmpty(); });
    // Every named field is tested before the predicate runs, and a check with neither fields nor a
    // predicate always passes.
    return filled && (!check.holds || check.holds(form));
}

}

bool ConnectionRecordValidator::hasChecks(const QString &type, Scope scope)
{
    const QList<Check> checks = formOf(type).checks;
    return std::any_of(checks.begin(), checks.end(), [&](const Check &check) { return applies(check, scope); });
}

std::optional<ConnectionRecordValidator::Failure> ConnectionRecordValidator::check(const ConnectionRecord &record,
                                                                                   const ConnectionForm &form,
                                                                                   Scope scope)
{
    for (const Check &check : formOf(record.type()).checks) {
        if (!applies(check, scope))
            continue;
        if (!passes(check, check.onRecord ? recordTexts(check, record) : form))
            return Failure{check.title, check.message};
    }
    return std::nullopt;
}

QString ConnectionRecordValidator::logLine(const QString &type, Scope scope)
{
    const ConnectorForm form = formOf(type);
    return scope == Scope::Validation ? form.validationLog : form.saveLog;
}

QString ConnectionRecordValidator::automaticName(const QString &type, const ConnectionForm &form)
{
    const ConnectorForm typeForm = formOf(type);
    return typeForm.automaticName ? typeForm.automaticName(form) : QString();
}
