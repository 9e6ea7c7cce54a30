#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for "ideviceinfo" and "idevicescreenshot" in a folder put first on the search path (the real
// "idevice_id" stays in use). Each screenshot run takes the next step of the plan:
//   "tiff", "png"  writes the picture in that format and succeeds
//   "text"         writes text instead of a picture and succeeds
//   "fail"         fails as when the device gives no picture
//   "disk-image"   fails as when the developer disk image is not mounted
//   "hang"         waits 10.5 s, then writes the picture and succeeds
class FakeIosTools
{
public:
    explicit FakeIosTools(const QImage &picture);

    // The search path with the fakes first.
    QByteArray searchPath() const;
    void setNames(const QMap<QString, QString> &namesByUdid);
    void setPlan(const QStringList &steps);
    // The argument lists of the screenshot runs so far.
    QList<QStringList> screenshotRuns() const;
    // The process id of the last screenshot run.
    qint64 lastPid() const;

private:
    QString path(const char *name) const;
    void writeScript(const char *name, const QByteArray &body) const;

    QTemporaryDir m_folder;
};
