#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

// An X server of the test's own (Xvfb), on a display number it picks itself; stopped with the object.
class VirtualDisplay
{
public:
    ~VirtualDisplay();

    bool start(QSize screen);
    // ":N" once started.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};
