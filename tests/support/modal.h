#pragma once

#include <QWidget>

#include <functional>
#include <vector>

// Runs action, which is expected to open a modal window, and calls answer
// with that window once it shows. Fails the test (and closes whatever modal
// window there is) instead of hanging when none appears within timeoutMs.
// Returns whether a modal window appeared.
bool answerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer,
                 int timeoutMs = 3000);

// Runs action, which opens modal windows one after another, and hands each
// new one to the next answer once it shows. Returns how many appeared. A
// modal window beyond the answers, or one an answer left open, fails the test
// and is closed, so that the test ends instead of hanging.
int answerModals(const std::function<void()>& action, const std::vector<std::function<void(QWidget*)>>& answers);

// Runs the event loop until done() holds, for at most timeoutMs; returns
// whether it came to hold. For work that ends off the interface thread.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
