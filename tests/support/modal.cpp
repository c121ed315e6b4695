/*
 * Runs a test action that opens modal windows while a 10 ms QTimer looks for the active modal
 * widget and hands it to an answer callback. The timer is started before the action because the
 * action blocks inside the modal window's own event loop, and the timer is serviced from there.
 * Any modal still open past a limit is closed so the action returns and the test fails instead of
 * hanging. waitUntil spins the event loop until a condition holds.
 */
#include "modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

bool answerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer, int timeoutMs) {
  bool seen = false;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      poll.stop();
      seen = true;
      answer(modal);
      return;
    }
    // With no modal active after timeoutMs, visible modal top-levels are closed so that action()
    // can return; seen stays false and the expectation fails.
    if (clock.elapsed() > timeoutMs) {
      poll.stop();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isModal() && w->isVisible()) w->close();
    }
  });
  poll.start();
  action();
  poll.stop();
  EXPECT_TRUE(seen) << "no modal window appeared";
  return seen;
}

int answerModals(const std::function<void()>& action, const std::vector<std::function<void(QWidget*)>>& answers) {
  std::size_t next = 0;
  QList<QPointer<QWidget>> seen;
  QElapsedTimer sinceLast;
  sinceLast.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // A destroyed window's pointer reads as null, so a new window at the
    // same address still counts as new.
    if (!seen.contains(modal)) {
      seen.append(modal);
      sinceLast.restart();
      if (next < answers.size()) {
        answers[next++](modal);
      } else {
        ADD_FAILURE() << "an unexpected modal window: " << modal->objectName().toStdString();
        modal->close();
      }
      return;
    }
    // The clock restarts only on a new window, so a window still active 3000 ms after the last new
    // one counts as left open.
    if (sinceLast.elapsed() > 3000) {
      ADD_FAILURE() << "a modal window stayed open: " << modal->objectName().toStdString();
      modal->close();
    }
  });
  poll.start();
  action();
  poll.stop();
  return static_cast<int>(seen.size());
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // Each round handles events for at most 10 ms and then sleeps 1 ms, so done() is checked about
    // every 11 ms or sooner.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}
