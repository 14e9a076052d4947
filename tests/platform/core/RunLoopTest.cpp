/*
 * Checks the main queue, timers, worker queues and wall clock against virtual time. Nothing waits
 * for real seconds: advance moves the clock and runs what falls due on the way, while drain runs
 * what is already posted. Worker queues are real threads, so those tests call waitIdle before they
 * look at results.
 */
#include "platform/core/RunLoop.h"
#include "support/AppTest.h"

#include <atomic>

using namespace platform;

class RunLoopTest : public testsupport::AppTest {};

TEST_F(RunLoopTest, DelayedTasksFireInDueOrderAtTheirOwnTime)
{
    QStringList order;
    QList<qint64> at;
    const qint64 start = Clock::nowMs();
    MainQueue::after(2.0, [&] { order << "b"; at << Clock::nowMs() - start; });
    MainQueue::after(0.5, [&] { order << "a"; at << Clock::nowMs() - start; });
    // Due at the same moment as b, so the order of posting decides: b, then c.
    MainQueue::after(2.0, [&] { order << "c"; at << Clock::nowMs() - start; });
    MainQueue::after(300, [&] { order << "late"; });

    advance(1.0);
    EXPECT_EQ(order, QStringList{"a"});
    advance(1.0);
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(at, (QList<qint64>{500, 2000, 2000}));
    // The clock now stands at 1 + 1 + 297 = 299 s, one second short of the last task.
    advance(297.0);
    EXPECT_EQ(order.size(), 3);
    advance(1.0);
    EXPECT_EQ(order.last(), "late");
}

TEST_F(RunLoopTest, TaskPostedByATimerRunsBeforeLaterTimers)
{
    QStringList order;
    MainQueue::after(1, [&] { MainQueue::async([&] { order << "posted"; }); });
    MainQueue::after(2, [&] { order << "later"; });
    // A single step covers both timers, yet the task posted at 1 s must run before the clock
    // reaches 2 s.
    advance(5);
    EXPECT_EQ(order, (QStringList{"posted", "later"}));
}

TEST_F(RunLoopTest, CancelledTaskNeverRuns)
{
    bool ran = false;
    auto id = MainQueue::after(1, [&] { ran = true; });
    MainQueue::cancel(id);
    advance(10);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RepeatingTimerCountsDownAndStopsWhenInvalidated)
{
    int remaining = 300;
    auto timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        if (--remaining == 0)
            t.invalidate();
    });
    // 299 whole seconds have passed, so 300 - 299 = 1 is left. The next firing invalidates the
    // timer from its own callback, and the remaining time must not take the count below 0.
    advance(299.5);
    EXPECT_EQ(remaining, 1);
    advance(10);
    EXPECT_EQ(remaining, 0);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, ReleasedTimerStopsFiring)
{
    int fired = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++fired; });
    advance(3);
    // The handle owns the timer: dropping it is enough to stop the firing, without a call to
    // invalidate.
    timer.reset();
    advance(3);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, WhatATestLeavesWaitingDoesNotFireInTheNext)
{
    bool ran = false;
    MainQueue::after(5, [&] { ran = true; });
    int fired = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++fired; });
    // The fixture's step from one test to the next in the same program.
    TearDown();
    // The framework calls TearDown once more when the test ends, so the fixture has to be set up
    // again here.
    SetUp();
    advance(10);
    EXPECT_FALSE(ran);
    EXPECT_EQ(fired, 10) << "a timer goes with its owner, not with the test";
}

TEST_F(RunLoopTest, AsyncFromWorkerThreadRunsOnUiThread)
{
    auto queue = DispatchQueue::serial("test.queue");
    // Starts as true so that the check below fails if the worker never ran.
    std::atomic<bool> onMain{true};
    bool delivered = false;
    queue->async([&] {
        onMain = MainQueue::isMainThread();
        MainQueue::async([&] { delivered = MainQueue::isMainThread(); });
    });
    // Waiting comes first: only then is the inner task sure to be on the main queue when drain
    // runs it.
    queue->waitIdle();
    drain();
    EXPECT_FALSE(onMain.load());
    EXPECT_TRUE(delivered);
}

TEST_F(RunLoopTest, SerialQueueKeepsOrder)
{
    auto queue = DispatchQueue::serial("ordered");
    // Needs no lock, since a serial queue runs one task at a time and the vector is read only
    // after waitIdle.
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i)
        queue->async([&seen, i] { seen.push_back(i); });
    queue->waitIdle();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST_F(RunLoopTest, VirtualWallClockMovesWithAdvance)
{
    Clock::setCurrentDateTime(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 0)));
    advance(120);
    EXPECT_EQ(Clock::currentDateTime(), QDateTime(QDate(2026, 1, 2), QTime(0, 1, 0)));
}
