/*
 * Declares the window-modal rename dialog: its owner sets the name, listens for renameRequested
 * and reads the edited name.
 */
#pragma once

#include <QDialog>

class QLineEdit;

// The sheet that renames a connection.
class QVConnectionRenamePanel : public QDialog
{
    Q_OBJECT
public:
    explicit QVConnectionRenamePanel(QWidget *parent);

    void setName(const QString &name);
    QString name() const;

signals:
    void renameRequested();

private:
    QLineEdit *m_connectionName = nullptr;
};
