#pragma once

#include <QDialog>

class QLineEdit;

// The sheet that asks for the passphrase of an exported connection, for an export or an import.
class QVConnectionPassphrasePanel : public QDialog
{
    Q_OBJECT
public:
    struct Names
    {
        const char *panel;
        const char *passphrase;
        const char *confirm;
    };

    QVConnectionPassphrasePanel(const Names &names, const QString &title, const QString &message,
                                const QString &confirm, QWidget *parent);

    // Empties the field and shows the sheet.
    void begin();
    QString passphrase() const;

signals:
    void confirmRequested();

private:
    QLineEdit *m_passphrase = nullptr;
};
