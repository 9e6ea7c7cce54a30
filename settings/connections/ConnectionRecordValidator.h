#pragma once

#include "settings/connections/ConnectionRecord.h"
#include "upload/contract/ConnectionForm.h"

#include <optional>

// The checks a connection's form must pass before it is saved, and the automatic names of new connections, as each
// type's page declares them (upload/contract/ConnectorForm.h).
class ConnectionRecordValidator
{
public:
    // The editor's validation also checks what a sign-in wrote into the record; its Save button does not.
    enum class Scope { Validation, SaveButton };

    struct Failure
    {
        QString title;
        QString message;
    };

    // Whether the type has any check in this scope ("drive" and unknown types never have).
    static bool hasChecks(const QString &type, Scope scope);
    // The first failing check for the record's type; the form is read, except by checks of a sign-in's record fields.
    static std::optional<Failure> check(const ConnectionRecord &record, const ConnectionForm &form, Scope scope);
    // The line logged before the checks, empty for types without one.
    static QString logLine(const QString &type, Scope scope);
    // The name a connection still called "New Connection" gets once it passes; empty when the type has none.
    static QString automaticName(const QString &type, const ConnectionForm &form);
};
