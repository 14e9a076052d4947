/*
 * Drives timers, delayed tasks and main-queue tasks from one clock, with worker queues beside it.
 * Delayed work sits in a map sorted by due time: in real mode a single QTimer fires the earliest
 * entries, in virtual mode Clock::advance() does. Immediate main-queue tasks go through a FIFO of
 * their own, which a queued wake-up or drain() empties. A Timer uses the same map and adds its
 * next firing each time it fires. The dispatch queues run on real threads and do not follow the
 * virtual clock.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/ResetRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Real and virtual time count on one millisecond scale that starts at the first use of the clock,
// so due times stored before a switch to virtual time keep their distance from now.
struct ClockState {
    QElapsedTimer real;
    bool isVirtual = false;
    qint64 virtualMs = 0;
    QDateTime virtualBase; // wall time at virtualMs == 0
    ClockState() { real.start(); }
};

ClockState& clockState()
{
    static ClockState s;
    return s;
}

// Delayed tasks of the UI thread, ordered by due time then by arrival.
class Scheduler : public QObject {
public:
    static Scheduler& instance()
    {
        static Scheduler* s = [] {
            auto* sch = new Scheduler;
            // The first caller may be on another thread; the move makes the queued calls run on
            // the application's thread. The QTimer goes along because it is a child object.
            if (QCoreApplication::instance())
                sch->moveToThread(QCoreApplication::instance()->thread());
            return sch;
        }();
        return *s;
    }

    std::uint64_t add(qint64 dueMs, Task task, bool ofTimer = false)
    {
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            // Ids start at 1, so a Timer can use 0 for "nothing pending".
            id = ++nextId_;
            entries_.emplace(Key{dueMs, id}, Entry{std::move(task), ofTimer});
        }
        rearm();
        return id;
    }

    void cancel(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        // The map is sorted by due time, so an id has to be searched for. An id that has already
        // run is simply not found. The QTimer is left as it is: at worst it wakes early, fireDue()
        // finds nothing due and arms it for the next entry.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first.id == id) {
                entries_.erase(it);
                return;
            }
        }
    }

    int pending()
    {
        std::lock_guard lock(mutex_);
        // The next firings of timers are counted too.
        return int(entries_.size());
    }

    // Drops the delayed tasks, but not the next firings of timers: a timer
    // belongs to its owner and goes with it.
    void discardTasks()
    {
        std::vector<Task> dropped;
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (it->second.ofTimer) {
                    ++it;
                    continue;
                }
                dropped.push_back(std::move(it->second.task));
                it = entries_.erase(it);
            }
        }
        // Released outside the lock: what they hold may cancel others.
        dropped.clear();
        rearm();
    }

    // Runs the earliest entry due at or before `limitMs`; false when none.
    bool runOne(qint64 limitMs, bool moveVirtualClock)
    {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty() || entries_.begin()->first.dueMs > limitMs)
                return false;
            auto it = entries_.begin();
            // The clock steps to the entry's own due time, but never back. At 1000, an entry due
            // at 1500 sets it to 1500, while an overdue one from 900 leaves it at 1000.
            if (moveVirtualClock && it->first.dueMs > clockState().virtualMs)
                clockState().virtualMs = it->first.dueMs;
            task = std::move(it->second.task);
            // Taken out before it runs, and run without the lock, so the task may add or cancel
            // others.
            entries_.erase(it);
        }
        if (task)
            task();
        return true;
    }

    void rearm()
    {
        if (clockState().isVirtual)
            return;
        // A QTimer may only be started on its own thread, and add() can come from any, hence the
        // queued call. It reads the earliest due time when it runs, not now.
        QMetaObject::invokeMethod(this, [this] { armTimer(); }, Qt::QueuedConnection);
    }

private:
    struct Key {
        qint64 dueMs;
        std::uint64_t id;
        // Equal due times fall back to the id: {500, 7} comes before {500, 9}, and both before
        // {600, 1}.
        bool operator<(const Key& o) const { return dueMs != o.dueMs ? dueMs < o.dueMs : id < o.id; }
    };

    Scheduler()
    {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { fireDue(); });
    }

    void armTimer()
    {
        // The clock may have turned virtual between the queued call and now.
        if (clockState().isVirtual) {
            timer_->stop();
            return;
        }
        qint64 due;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty()) {
                timer_->stop();
                return;
            }
            due = entries_.begin()->first.dueMs;
        }
        const qint64 wait = std::max<qint64>(0, due - Clock::nowMs());
        // Overdue entries wait 0 ms. Waits are capped at a day (86,400,000 ms) because QTimer
        // takes an int, which ends at about 24.8 days. For a task three days ahead the timer wakes
        // after one day, finds nothing due and is armed again.
        timer_->start(int(std::min<qint64>(wait, 24LL * 3600 * 1000)));
    }

    void fireDue()
    {
        if (clockState().isVirtual)
            return;
        // Read once, so an entry that a running task adds with a later due time waits for the next
        // shot of the timer.
        const qint64 now = Clock::nowMs();
        while (runOne(now, false)) {
        }
        armTimer();
    }

    std::mutex mutex_;
    struct Entry {
        Task task;
        bool ofTimer = false;
    };
    std::map<Key, Entry> entries_;
    std::uint64_t nextId_ = 0;
    QTimer* timer_ = nullptr;

public:
    // Main-queue tasks: our own FIFO so drain() can run it to empty.
    std::mutex asyncMutex;
    std::deque<Task> asyncTasks;
    // True while a wake-up is on its way; guarded by asyncMutex like the queue itself.
    bool wakePosted = false;

    void runAsyncTasks()
    {
        // Takes one task at a time and runs it unlocked, so tasks posted by a task run in the same
        // pass. The flag is cleared under the lock that saw the queue empty; a task added after
        // that posts a new wake-up and cannot be left lying. A wake-up that comes after drain()
        // finds nothing and returns.
        for (;;) {
            Task task;
            {
                std::lock_guard lock(asyncMutex);
                if (asyncTasks.empty()) {
                    wakePosted = false;
                    return;
                }
                task = std::move(asyncTasks.front());
                asyncTasks.pop_front();
            }
            if (task)
                task();
        }
    }
};

// Between tests: what one test left waiting must not fire in the virtual
// time of the next test of the same program.
const RegisteredReset kDelayedTasksReset(ResetStage::Core, "MainQueue delayed tasks",
                                         [] { Scheduler::instance().discardTasks(); });

} // namespace

// ---- Clock ----

qint64 Clock::nowMs()
{
    auto& s = clockState();
    return s.isVirtual ? s.virtualMs : s.real.elapsed();
}

QDateTime Clock::currentDateTime()
{
    auto& s = clockState();
    if (!s.isVirtual)
        return QDateTime::currentDateTime();
    return s.virtualBase.addMSecs(s.virtualMs);
}

qint64 Clock::currentMsSinceEpoch()
{
    auto& s = clockState();
    if (!s.isVirtual)
        return QDateTime::currentMSecsSinceEpoch();
    return s.virtualBase.toMSecsSinceEpoch() + s.virtualMs;
}

double Clock::timeIntervalSince1970()
{
    return double(currentMsSinceEpoch()) / 1000.0;
}

bool Clock::isVirtual()
{
    return clockState().isVirtual;
}

void Clock::useVirtualTime(const QDateTime& start)
{
    auto& s = clockState();
    // Virtual time takes over the elapsed count, so nowMs() does not jump, and the base is set
    // back by as much. With 5000 ms elapsed and a start of 12:00:00 the base is 11:59:55, and base
    // plus 5000 ms gives 12:00:00 again. When time is virtual already, just the wall time changes.
    s.virtualMs = s.isVirtual ? s.virtualMs : s.real.elapsed();
    s.virtualBase = (start.isValid() ? start : QDateTime::currentDateTime()).addMSecs(-s.virtualMs);
    s.isVirtual = true;
}

void Clock::useRealTime()
{
    auto& s = clockState();
    s.isVirtual = false;
    // Nothing was armed while time was virtual, so the QTimer has to be set again for what is
    // waiting.
    Scheduler::instance().rearm();
}

void Clock::setCurrentDateTime(const QDateTime& now)
{
    auto& s = clockState();
    if (!s.isVirtual) {
        useVirtualTime(now);
        return;
    }
    // Moves the wall time alone; nowMs() stays, so no delayed task comes nearer or goes further
    // away.
    s.virtualBase = now.addMSecs(-s.virtualMs);
}

void Clock::advance(double seconds)
{
    auto& s = clockState();
    if (!s.isVirtual)
        useVirtualTime();
    // Adding 0.5 rounds to the nearest millisecond: 0.0166 s is 16.6 ms and becomes 17.
    const qint64 target = s.virtualMs + qint64(seconds * 1000.0 + 0.5);
    // Posted tasks run first, and again after each delayed one, because they may add delayed work
    // that still falls within the span. From 0, advance(1.0) fires a repeating 0.4 s timer at 400
    // and 800; its next firing, due at 1200, stays queued while the clock ends at 1000.
    MainQueue::drain();
    while (Scheduler::instance().runOne(target, true))
        MainQueue::drain();
    // A task may have called advance() itself and gone past the target; the clock must not go
    // back.
    s.virtualMs = std::max(s.virtualMs, target);
}

// ---- MainQueue ----

void MainQueue::async(Task task)
{
    auto& sch = Scheduler::instance();
    bool post = false;
    {
        std::lock_guard lock(sch.asyncMutex);
        sch.asyncTasks.push_back(std::move(task));
        // One wake-up serves the whole queue, since runAsyncTasks() empties it.
        if (!sch.wakePosted) {
            sch.wakePosted = true;
            post = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(&sch, [&sch] { sch.runAsyncTasks(); }, Qt::QueuedConnection);
}

std::uint64_t MainQueue::after(double seconds, Task task)
{
    // A negative delay counts as 0, but the task is still queued and not run inside this call.
    const qint64 due = Clock::nowMs() + std::max<qint64>(0, qint64(seconds * 1000.0 + 0.5));
    return Scheduler::instance().add(due, std::move(task));
}

void MainQueue::cancel(std::uint64_t id)
{
    Scheduler::instance().cancel(id);
}

void MainQueue::drain()
{
    Scheduler::instance().runAsyncTasks();
}

int MainQueue::pendingDelayed()
{
    return Scheduler::instance().pending();
}

bool MainQueue::isMainThread()
{
    // Without an application object any thread counts as the main one.
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// ---- Timer ----

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, std::function<void(Timer&)> fire)
{
    std::shared_ptr<Timer> t(new Timer);
    t->interval_ = intervalSeconds;
    t->repeats_ = repeats;
    t->fire_ = std::move(fire);
    // Has to be set before arm(), which takes its weak reference from here.
    t->self_ = t;
    t->arm();
    return t;
}

Timer::~Timer()
{
    if (pending_)
        MainQueue::cancel(pending_);
}

void Timer::arm()
{
    // The scheduler holds the timer weakly: the caller must keep the returned pointer, or the
    // timer is destroyed and its firing cancelled.
    std::weak_ptr<Timer> weak = self_;
    const qint64 due = Clock::nowMs() + std::max<qint64>(0, qint64(interval_ * 1000.0 + 0.5));
    pending_ = Scheduler::instance().add(due, [weak] {
        auto self = weak.lock();
        if (!self || !self->valid_)
            return;
        // That entry has left the map. The next firing is armed before the callback, so the
        // callback can stop it with invalidate(); a one-shot timer is already invalid when its
        // callback runs. `self` keeps the timer alive should the callback drop the last other
        // reference.
        self->pending_ = 0;
        if (self->repeats_)
            self->arm();
        else
            self->valid_ = false;
        if (self->fire_)
            self->fire_(*self);
    }, true);
}

void Timer::invalidate()
{
    valid_ = false;
    if (pending_) {
        MainQueue::cancel(pending_);
        pending_ = 0;
    }
}

// ---- DispatchQueue ----

namespace {

class SerialQueue : public DispatchQueue {
public:
    explicit SerialQueue(QString label) : label_(std::move(label)), worker_([this] { run(); }) {}
    ~SerialQueue() override
    {
        {
            std::lock_guard lock(mutex_);
            // Tasks already queued still run, because run() leaves its loop when the list is empty
            // and not before.
            stopping_ = true;
        }
        cv_.notify_all();
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id())
                worker_.detach();
            else
                worker_.join();
        }
    }

    void async(Task task) override
    {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        cv_.notify_all();
    }

    void sync(Task task) override
    {
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        async([&] {
            task();
            std::lock_guard lock(m);
            finished = true;
            // Notified with the lock held: otherwise the waiting thread could see `finished`,
            // return and destroy `m` and `done` while they are still in use here.
            done.notify_all();
        });
        std::unique_lock lock(m);
        done.wait(lock, [&] { return finished; });
    }

    // Tasks run in order, so once an empty one has run, everything queued before it has too.
    void waitIdle() override { sync([] {}); }
    QString label() const override { return label_; }

private:
    void run()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (task)
                task();
        }
    }

    QString label_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    // Declared last so that it is constructed last: the thread starts at once and uses the members
    // above.
    std::thread worker_;
};

class GlobalQueue : public DispatchQueue {
public:
    GlobalQueue() { pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount())); }
    void async(Task task) override { pool_.start(std::move(task)); }
    void sync(Task task) override
    {
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        // A pool task that calls this holds its own thread while it waits, so another one must
        // come free to run `task`.
        pool_.start([&] {
            task();
            std::lock_guard lock(m);
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(m);
        done.wait(lock, [&] { return finished; });
    }
    void waitIdle() override { pool_.waitForDone(); }
    QString label() const override { return QStringLiteral("global"); }

private:
    QThreadPool pool_;
};

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const QString& label)
{
    return std::make_shared<SerialQueue>(label);
}

DispatchQueue& DispatchQueue::global()
{
    // Never deleted, as destroying the pool at program exit would wait for its running tasks.
    static GlobalQueue* q = new GlobalQueue;
    return *q;
}

} // namespace platform
