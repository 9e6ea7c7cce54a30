/*
 * Checks that the upload busy flag, kept as a setting in the standard user defaults, is cleared
 * only by the upload that acquired it. acquire returns a nonzero token when it sets the flag and 0
 * while the flag is set. releaseLater with an older token must leave alone a flag that a newer
 * upload holds.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "platform/plist/UserDefaults.h"
#include "upload/status/UploadBusyFlag.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

bool isUploading()
{
    // Runs pending events first, so a release asked for with releaseLater has taken effect before
    // the setting is read.
    QCoreApplication::processEvents();
    return UserDefaults::standard().boolValue(CoreSettings::isUploading.key);
}

}

TEST(UploadBusyFlag, OnlyTheHolderClearsTheFlag)
{
    // Starts from a cleared flag, so the first acquire succeeds whatever an earlier run left
    // behind.
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, false);
    const quint64 first = UploadBusyFlag::acquire();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(UploadBusyFlag::acquire(), 0u) << "a second upload must wait while the first holds the flag";

    // The finished upload's end clears the flag and the next queued upload starts before the first's late clean-up.
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, false);
    const quint64 second = UploadBusyFlag::acquire();
    ASSERT_NE(second, 0u);
    UploadBusyFlag::releaseLater(first);
    EXPECT_TRUE(isUploading()) << "the first upload's clean-up cleared the running upload's flag";

    UploadBusyFlag::releaseLater(second);
    EXPECT_FALSE(isUploading());
}
