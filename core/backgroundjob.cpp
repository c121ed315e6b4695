#include "backgroundjob.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#if defined(__SANITIZE_THREAD__)
#define CARNEA_TSAN
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CARNEA_TSAN
#endif
#endif
#ifdef CARNEA_TSAN
#include <sanitizer/tsan_interface.h>
#define CARNEA_TSAN_RELEASE(p) __tsan_release(p)
#define CARNEA_TSAN_ACQUIRE(p) __tsan_acquire(p)
#else
#define CARNEA_TSAN_RELEASE(p)
#define CARNEA_TSAN_ACQUIRE(p)
#endif

namespace {

// One function on the pool, with the future QtConcurrent::run would give.
// The pool hands a task to its thread under its own locks, which
// ThreadSanitizer does not see in a Qt built without it: the hand-over is
// told to it here, from the start to the first step of run().
class PoolTask : public QRunnable {
public:
  PoolTask(QThreadPool* pool, std::function<void()> work) : work_(std::move(work)) {
    promise_.setThreadPool(pool);
    promise_.setRunnable(this);  // so that a wait can run it
    promise_.reportStarted();
  }

  // The task may have run and gone by the time start() returns.
  static QFuture<void> start(QThreadPool* pool, PoolTask* task) {
    QFuture<void> future = task->promise_.future();
    CARNEA_TSAN_RELEASE(task);
    pool->start(task);
    return future;
  }

  void run() override {
    CARNEA_TSAN_ACQUIRE(this);
    work_();
    work_ = nullptr;  // what it holds goes before its end is told
    promise_.reportFinished();
  }

private:
  std::function<void()> work_;
  QFutureInterface<void> promise_;
};

}  // namespace

QFuture<void> StartOnPool(std::function<void()> work) {
  QThreadPool* const pool = QThreadPool::globalInstance();
  // Once the application has gone there is no pool: the work is done here.
  if (!pool) {
    work();
    return QtFuture::makeReadyFuture();
  }
  return PoolTask::start(pool, new PoolTask(pool, std::move(work)));
}

struct BackgroundJobBase::Running {
  std::shared_ptr<JobProgress> progress;
  QFuture<void> future;
  QFutureWatcher<void>* watcher = nullptr;
  std::function<void()> batch;
  std::function<void()> done;
};

BackgroundJobBase::BackgroundJobBase(QObject* parent) : QObject(parent), ticker_(new QTimer(this)) {
  ticker_->setInterval(kBatchMs);
  connect(ticker_, &QTimer::timeout, this, [this] {
    // A copy: the batch step may end the job that holds it.
    if (const std::function<void()> batch = current_ ? current_->batch : nullptr) batch();
  });
}

BackgroundJobBase::~BackgroundJobBase() {
  if (current_) {
    current_->progress->cancel = true;
    superseded_ << current_->future;
  }
  for (QFuture<void>& future : superseded_) future.waitForFinished();
}

int BackgroundJobBase::done() const {
  return current_ ? current_->progress->done.load() : 0;
}

int BackgroundJobBase::total() const {
  return current_ ? current_->progress->total.load() : 0;
}

void BackgroundJobBase::cancel() {
  if (current_) current_->progress->cancel = true;
}

void BackgroundJobBase::launch(std::shared_ptr<JobProgress> progress, std::function<void()> work,
                               std::function<void()> batch, std::function<void()> done) {
  // The older job stops at its next check, unwaited for; nothing of it is
  // reported any more.
  if (current_) {
    current_->progress->cancel = true;
    superseded_ << current_->future;
    current_->watcher->disconnect(this);
    current_->watcher->deleteLater();
    current_.reset();
  }
  superseded_.removeIf([](const QFuture<void>& future) { return future.isFinished(); });

  auto job = std::make_unique<Running>();
  job->progress = progress;
  job->batch = std::move(batch);
  job->done = std::move(done);
  // A watcher that the job left is disconnected, so only the current one ends it.
  job->watcher = new QFutureWatcher<void>(this);
  connect(job->watcher, &QFutureWatcherBase::finished, this, [this] { end(); });
  job->future = StartOnPool([progress, work = std::move(work)] {
    work();
    progress->returned_.store(true, std::memory_order_release);
  });
  // The watcher reports through the event loop, so the job is current by then.
  job->watcher->setFuture(job->future);
  current_ = std::move(job);
  ticker_->start();
}

void BackgroundJobBase::finish() {
  if (!current_) return;
  current_->future.waitForFinished();
  end();
}

void BackgroundJobBase::end() {
  const std::unique_ptr<Running> job = std::move(current_);
  ticker_->stop();
  job->watcher->disconnect(this);
  job->watcher->deleteLater();
  // The future has finished, so the work has returned: what it wrote is seen here.
  (void)job->progress->returned_.load(std::memory_order_acquire);
  if (job->batch) job->batch();
  if (job->done) job->done();
}
