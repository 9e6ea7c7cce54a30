#include "platform/base/PipelineStage.h"

#include <QList>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PipelineStage, ConsumesEveryPieceInOrderOnAnotherThreadAndDrainWaitsForTheLast)
{
    QList<QByteArray> consumed;
    std::atomic_bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    PipelineStage stage(
        [&](const QByteArray &piece) {
            onCaller = onCaller || std::this_thread::get_id() == caller;
            consumed << piece;
        },
        2);
    QList<QByteArray> given;
    for (int i = 0; i < 100; ++i) {
        given << QByteArray::number(i);
        stage.add(given.last());
    }
    stage.drain();
    EXPECT_EQ(consumed, given);
    EXPECT_FALSE(onCaller);
}

TEST(PipelineStage, DrainWithNothingAddedReturns)
{
    PipelineStage stage([](const QByteArray &) {}, 1);
    stage.drain();
}
