#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestEnvironment::isolateHome();
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestEnvironment::installTestBackends();
    return RUN_ALL_TESTS();
}
