#pragma once

#include "upload/contract/ConnectionForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ConnectionStore;
class ConnectorSignInPage;

// A connection type's page in the connection editor, as data: settings/ builds the page, reads and writes the record
// and runs the checks from it. Members left out are empty. A type that signs in instead adds its own page below its
// fields.
struct ConnectorForm
{
    // A row of a choice: the label shown and the value stored in the record.
    struct Choice
    {
        QString name;
        QString constant;
    };

    struct Field
    {
        // Secret: a hidden text kept in the type's keychain item. KeyFiles: the SSH key file buttons. Headline: a
        // line of text across the page.
        enum class Kind { Text, Secret, Flag, Choice, KeyFiles, Headline };
        // What a save writes into a record of another type: nothing, the value shown, or empty text and NO.
        enum class OtherTypes { Skipped, Written, Cleared };

        Kind kind = Kind::Text;
        // The control's object name; the form's values go by it.
        QString name = {};
        // The row's label, or a checkbox's own text.
        QString label = {};
        // The record field it shows; none for the secret, the key files and a headline.
        QString record = {};
        QString placeholder = {};
        QString toolTip = {};
        QList<Choice> choices = {};
        // A choice without a row removes the record field instead of writing empty text.
        bool removedWhenNone = false;
        OtherTypes otherTypes = OtherTypes::Skipped;
    };

    // One check before a save: the texts named must be filled and, when given, the rule must hold. The first that
    // fails is shown as an alert with its title and message.
    struct Check
    {
        QStringList filled = {};
        std::function<bool(const ConnectionForm &)> holds = {};
        QString title = {};
        QString message = {};
        // Reads the record's fields a sign-in wrote rather than the form, and only when the editor closes.
        bool onRecord = false;
    };

    inline static const QString credentialsMissing = QStringLiteral("Required credentials are missing.");

    // The page's object name.
    QString page = {};
    // The title of the type tab that turns a connection into this type; empty for types without one.
    QString typeTab = {};
    QList<Field> fields = {};
    QList<Check> checks = {};
    // Logged before the checks, when the editor closes and when Save is pressed.
    QString validationLog = {};
    QString saveLog = {};
    // The name of a connection still called "New Connection" once it passes.
    std::function<QString(const ConnectionForm &)> automaticName = {};
    // Rewrites the form before a save; the editor shows the result.
    std::function<void(ConnectionForm &)> beforeSave = {};
    // The sign-in page of a type without its own Save and test buttons; made once, when the editor is, with the
    // user's connections, into which a sign-in is saved.
    std::function<ConnectorSignInPage *(ConnectionStore &connections)> signInPage = {};
};
