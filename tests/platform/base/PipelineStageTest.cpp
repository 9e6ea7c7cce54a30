/*
 * Checks PipelineStage, which hands each piece given to add to a consumer on a thread other than
 * the caller's, in the order the pieces were added. drain blocks until the last piece is consumed
 * and returns at once when none was added. After consumption, spare hands back an emptied buffer
 * that keeps the consumed piece's allocation, so the next piece can be written without
 * reallocating.
 */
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

// A consumed piece comes back empty with its room for the next, and a copy the consumer kept stays as it was.
TEST(PipelineStage, AConsumedPieceIsSpareForTheNextWithItsRoom)
{
    bool keep = false;
    QByteArray kept;
    PipelineStage stage(
        [&](const QByteArray &piece) {
            if (keep)
                kept = piece;
        },
        2);
    EXPECT_TRUE(stage.spare().isNull());
    QByteArray piece(1 << 20, 'a');
    const char *const room = piece.constData();
    stage.add(std::move(piece));
    stage.drain();
    QByteArray spare = stage.spare();
    EXPECT_TRUE(spare.isEmpty());
    EXPECT_GE(spare.capacity(), 1 << 20);
    // The same data pointer shows the buffer went through the stage and came back with its own
    // storage, not a copy.
    EXPECT_EQ(spare.constData(), room);

    keep = true;
    spare.append(QByteArray(1 << 20, 'b'));
    stage.add(std::move(spare));
    stage.drain();
    QByteArray reused = stage.spare();
    // Appending to the reused buffer must leave kept, which shares its bytes, holding the one
    // mebibyte of b.
    reused.append('c');
    EXPECT_EQ(kept, QByteArray(1 << 20, 'b'));
}
