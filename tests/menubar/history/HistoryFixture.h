#pragma once

#include "core/app/QVAppDelegate.h"
#include "core/history/Upload.h"
#include "menubar/history/UploadActions.h"
#include "tests/support/NotificationRecorder.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>

// An empty history store, cleared run-time settings and a delegate with no connections; every alert, desktop
// notification and posted notification recorded; the server deletes go to a fake that answers as told.
class HistoryFixture : public testing::Test, protected NotificationRecorder
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored upload of that name, `age` seconds old, with a link of its name; extra keys go into its record.
    Upload addUpload(const QString &name, qint64 age = 60, const QVariantMap &extra = {});
    // The upload's medium thumbnail in the application-support folder.
    static void writeThumbnail(const Upload &upload, const QImage &image);
    static QStringList storedNames();
    static QDateTime now();

    QVAppDelegate m_delegate;
    // What the fake server delete was asked, and whether it confirms.
    QList<QVariantMap> m_deleteRequests;
    bool m_serverConfirms = true;
    // A delete answered later, when the test calls it.
    std::function<void(bool)> m_pendingDelete;
    bool m_answerLater = false;
    QList<QString> m_shortened;
};
