#pragma once

#include <QObject>
#include <QStringList>

// The desktop's file manager on the test's session bus, keeping the items it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // False when there is no session bus or the name is taken.
    bool registerOnSessionBus();
    ~FakeFileManager() override;

    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId);

private:
    bool m_registered = false;
};
