#pragma once

#include <QWidget>

#include <functional>

// Runs action, which is expected to open a modal window, and calls answer
// with that window once it shows. Fails the test (and closes whatever modal
// window there is) instead of hanging when none appears within timeoutMs.
// Returns whether a modal window appeared.
bool answerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer,
                 int timeoutMs = 3000);
