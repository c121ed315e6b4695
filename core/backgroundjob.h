#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QTimer;

// Long work off the interface thread, in the one way the program runs it: on
// Qt's thread pool (never a thread of its own), with a flag that asks it to stop
// between two steps, counters of its progress, and its results handed to the
// thread that owns the job in batches, every kBatchMs, never one event per
// result. One job runs at a time; starting another supersedes the running one.
//
//   BackgroundJob<Row> job_;  // a window's member; then, to start one:
//   job_.start([rows](BackgroundJob<Row>::Control& c) {           // on a pool thread
//         c.total = n; for (…) { if (c.cancel) return; c.post(row); ++c.done; } },
//       [this](std::vector<Row> rows) { list(rows); showProgress(); },  // every 50 ms, here
//       [this] { showEnd(); });                                         // once, here, at the end
//   job_.cancel();  // stops it between steps; finish() waits and ends it now

// Starts work on Qt's thread pool, as QtConcurrent::run does, and gives its
// future. Waiting for a future whose work no pool thread has taken yet runs
// the work in the waiting thread, so work that waits for its own helpers
// never blocks the pool. What the caller did before is seen by the work, also
// by ThreadSanitizer, which does not see the pool's hand-over in a Qt built
// without it.
QFuture<void> StartOnPool(std::function<void()> work);

// What a job and the thread that started it share.
struct JobProgress {
  std::atomic_bool cancel{false};  // asked to stop: the work returns at its next check
  std::atomic_int done{0};         // steps done, and of how many: the work keeps both
  std::atomic_int total{0};

private:
  friend class BackgroundJobBase;
  // Set when the work has returned: Qt's hand-over of the end is not seen by
  // ThreadSanitizer in a Qt built without it, this flag's is.
  std::atomic_bool returned_{false};
};

// What every BackgroundJob has, whatever its results.
class BackgroundJobBase : public QObject {
public:
  static constexpr int kBatchMs = 50;

  bool running() const { return current_ != nullptr; }
  // The running job's progress; 0 of 0 when none runs.
  int done() const;
  int total() const;
  // Asks the running job to stop at its next check, and returns at once; its
  // last batch and its done step still come.
  void cancel();
  // Waits for the running job, then hands its last batch and calls its done
  // step, here and now. The done step may start the next job, which then runs.
  void finish();

protected:
  explicit BackgroundJobBase(QObject* parent);
  // Cancels the running job and those it superseded and waits for them; no
  // batch and no done step is called any more.
  ~BackgroundJobBase() override;
  void launch(std::shared_ptr<JobProgress> progress, std::function<void()> work, std::function<void()> batch,
              std::function<void()> done);

private:
  struct Running;
  void end();

  std::unique_ptr<Running> current_;
  QList<QFuture<void>> superseded_;  // cancelled, perhaps still running
  QTimer* ticker_;
};

// Item: what the work hands back along the way; a job with no such results
// leaves it out and brings its outcome to its done step by a shared pointer.
template <typename Item = std::monostate>
class BackgroundJob : public BackgroundJobBase {
public:
  // What the work gets: the flag and counters, and post() for its results.
  class Control : public JobProgress {
  public:
    void post(Item item) {
      QMutexLocker lock(&mutex_);
      items_.push_back(std::move(item));
    }

  private:
    friend class BackgroundJob;
    QMutex mutex_;
    std::vector<Item> items_;
  };

  explicit BackgroundJob(QObject* parent = nullptr) : BackgroundJobBase(parent) {}

  // Runs work on the pool. batch gets the items posted since the last one,
  // every kBatchMs while the job runs (also none, so that progress can be
  // shown) and once at its end; done is called after that last batch unless
  // the job was superseded. Both are called on this object's thread; either
  // may be empty.
  void start(std::function<void(Control&)> work, std::function<void(std::vector<Item>)> batch,
             std::function<void()> done) {
    auto control = std::make_shared<Control>();
    launch(
        control, [control, work = std::move(work)] { work(*control); },
        [control, batch = std::move(batch)] {
          std::vector<Item> items;
          {
            QMutexLocker lock(&control->mutex_);
            items.swap(control->items_);
          }
          if (batch) batch(std::move(items));
        },
        std::move(done));
  }
};
