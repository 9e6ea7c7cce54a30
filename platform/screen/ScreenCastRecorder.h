#pragma once

#include "platform/screen/ScreenCastPortal.h"
#include "platform/screen/ScreenRecorder.h"

#include <QDBusUnixFileDescriptor>
#include <QStringList>

#include <optional>

// Wayland: records a monitor that the desktop's screen-cast portal shares, reading its PipeWire stream with
// GStreamer's gst-launch-1.0 in a process of its own, cropped to the requested area. With the restore token of the
// last session the desktop asks the user once. Stopping sends the encoder an interrupt, on which it
// finishes the file, so the movie stays readable.
class ScreenCastRecorder : public ScreenRecorder
{
    Q_OBJECT
public:
    explicit ScreenCastRecorder(QDBusConnection bus = QDBusConnection::sessionBus());

    void record(const Request &request) override;
    void stop() override;
    bool isRecording() const override { return m_recording; }
    bool knowsWindowPositions() const override { return false; }

    // The gst-launch-1.0 arguments that record the stream of node, read through the PipeWire connection fd; the
    // stream shows the request's screen.
    static QStringList arguments(const Request &request, int fd, quint32 node, bool sound);
    // The monitor of the request that a stream at this position (when the portal tells one) and of this size shows:
    // the one at that place, else the only one of that size. Null when no monitor or several fit.
    static const Screen *streamScreen(const Request &request, const std::optional<QPoint> &position, QSize size);

private:
    void startSession(const QString &restoreToken);
    void sessionStarted(const ScreenCastPortal::Started &started);
    void startEncoder(bool sound) override;
    void encoderEnded(const QString &error, bool report = true) override;
    void end(const QString &error);

    ScreenCastPortal m_portal;
    Request m_request;
    quint32 m_node = 0;
    QDBusUnixFileDescriptor m_remote;
    bool m_recording = false;
    bool m_askedAgain = false;
};
