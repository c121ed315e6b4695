#include "modal.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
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
