#include "backgroundjob.h"

#include "manuscriptcount.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using Ints = std::vector<int>;

// Waits for condition, at most ten seconds, so that a job that never ends
// fails its test instead of stopping the run. On the owner's thread the
// events are handled meanwhile.
template <typename Condition>
bool waitUntil(Condition condition, bool handleEvents = false) {
  const QDeadlineTimer deadline(10000);
  while (!condition() && !deadline.hasExpired()) {
    if (handleEvents) QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  return condition();
}

template <typename Condition>
bool spinUntil(Condition condition) {
  return waitUntil(condition, true);
}

class BackgroundJobs : public ::testing::Test {
protected:
  // The core tests have no application of their own; the job needs an event
  // loop. It stays for the rest of the run: once an application has gone, Qt
  // gives no thread pool any more.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "core_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

// Items come in batches on the owner's thread while the work still runs (the
// owner answers the first one with cancel, which the work waits for); the
// last batch comes before the done step, and the progress is read meanwhile.
TEST_F(BackgroundJobs, BatchesWhileRunningThenDoneOnTheOwnersThread) {
  BackgroundJob<int> job;
  const QThread* const owner = QThread::currentThread();
  std::atomic<const QThread*> worker{nullptr};
  std::atomic_bool sawCancel{false};
  Ints got, atDone;
  int doneAtFirst = -1, totalAtFirst = -1;
  bool ended = false, offOwner = false;
  job.start(
      [&](BackgroundJob<int>::Control& c) {
        worker = QThread::currentThread();
        c.total = 3;
        ++c.done;
        c.post(1);
        sawCancel = waitUntil([&] { return c.cancel.load(); });
        c.post(2);
        c.post(3);
        c.done += 2;
      },
      [&](Ints items) {
        offOwner |= QThread::currentThread() != owner;
        if (got.empty() && !items.empty()) {
          doneAtFirst = job.done();
          totalAtFirst = job.total();
          job.cancel();
        }
        got.insert(got.end(), items.begin(), items.end());
      },
      [&] {
        offOwner |= QThread::currentThread() != owner;
        atDone = got;
        ended = true;
      });
  EXPECT_TRUE(job.running());
  ASSERT_TRUE(spinUntil([&] { return ended; }));
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(atDone, (Ints{1, 2, 3}));
  EXPECT_EQ(doneAtFirst, 1);
  EXPECT_EQ(totalAtFirst, 3);
  EXPECT_FALSE(offOwner);
  EXPECT_NE(worker.load(), owner);
  EXPECT_FALSE(job.running());
  EXPECT_EQ(job.done(), 0);
}

// A newer job supersedes the running one: start() comes back at once (the
// older work is still held at a gate opened only after it), the older one is
// asked to stop, and nothing of it is reported, its end included.
TEST_F(BackgroundJobs, ANewerJobSupersedesTheRunningOneUnwaited) {
  BackgroundJob<int> job;
  std::atomic_bool gate{false}, firstStopped{false}, firstReturned{false};
  bool firstReported = false, secondEnded = false;
  Ints second;
  job.start(
      [&](BackgroundJob<int>::Control& c) {
        c.post(1);
        firstStopped = waitUntil([&] { return c.cancel.load(); });
        waitUntil([&] { return gate.load(); });
        firstReturned = true;
      },
      [&](Ints items) { firstReported |= !items.empty(); }, [&] { firstReported = true; });
  job.start([](BackgroundJob<int>::Control& c) { c.post(2); },
            [&](Ints items) { second.insert(second.end(), items.begin(), items.end()); }, [&] { secondEnded = true; });
  EXPECT_FALSE(firstReturned);
  gate = true;
  ASSERT_TRUE(spinUntil([&] { return secondEnded && firstReturned; }));
  // Events of the older job still on their way come to nothing.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(firstStopped);
  EXPECT_FALSE(firstReported);
  EXPECT_EQ(second, Ints{2});
}

// finish() ends the job here and now, last batch and done step included; a
// done step that starts the next job leaves that one running, and a later
// finish() ends it. Each end is reported once.
TEST_F(BackgroundJobs, FinishEndsTheJobNowAndLeavesTheNextOneRunning) {
  BackgroundJob<int> job;
  Ints got;
  QStringList ends;
  auto collect = [&](Ints items) { got.insert(got.end(), items.begin(), items.end()); };
  job.start([](BackgroundJob<int>::Control& c) { c.post(1); }, collect,
            [&] {
              ends << "first";
              job.start([](BackgroundJob<int>::Control& c) { c.post(2); }, collect, [&] { ends << "second"; });
            });
  job.finish();
  EXPECT_EQ(got, Ints{1});
  EXPECT_EQ(ends, QStringList{"first"});
  EXPECT_TRUE(job.running());
  job.finish();
  EXPECT_EQ(got, (Ints{1, 2}));
  EXPECT_EQ(ends, (QStringList{"first", "second"}));
  EXPECT_FALSE(job.running());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ends.size(), 2);
  job.finish();  // none running: nothing happens
  EXPECT_EQ(ends.size(), 2);
}

// Going, the job asks its work to stop and waits for it; nothing is reported.
TEST_F(BackgroundJobs, DestroyingStopsAndWaitsForTheWork) {
  std::atomic_bool started{false}, stopped{false}, returned{false};
  bool reported = false;
  {
    BackgroundJob<int> job;
    job.start(
        [&](BackgroundJob<int>::Control& c) {
          started = true;
          c.post(1);
          stopped = waitUntil([&] { return c.cancel.load(); });
          returned = true;
        },
        [&](Ints) { reported = true; }, [&] { reported = true; });
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
  }
  EXPECT_TRUE(returned);
  EXPECT_TRUE(stopped);
  QCoreApplication::processEvents();
  EXPECT_FALSE(reported);
}

// A count of section files inside a job, which itself asks the pool for
// helpers, ends also when no pool thread is free for them: the statistics
// window's count while the find window's job takes the other thread.
TEST_F(BackgroundJobs, ACountInAJobEndsWhenThePoolIsFull) {
  QThreadPool* const pool = QThreadPool::globalInstance();
  const int maxThreads = pool->maxThreadCount();
  pool->setMaxThreadCount(2);
  std::atomic_bool release{false};
  QFuture<void> blocker = StartOnPool([&] { waitUntil([&] { return release.load(); }); });

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList entries;
  for (int i = 0; i < 300; ++i) entries << QStringLiteral("s%1").arg(i);  // no files: each counts as empty
  BackgroundJob<> job;
  QList<ManuscriptCount> counts;
  bool counted = false, ended = false;
  job.start(
      [&](BackgroundJob<>::Control&) {
        counted = CountSectionFiles(entries, {dir.path(), {}}, {}, counts, nullptr, {}, 4);
      },
      {}, [&] { ended = true; });
  const bool endedInTime = spinUntil([&] { return ended; });
  release = true;
  blocker.waitForFinished();
  pool->setMaxThreadCount(maxThreads);
  ASSERT_TRUE(endedInTime);
  EXPECT_TRUE(counted);
  EXPECT_EQ(counts.size(), entries.size());
}

}  // namespace
