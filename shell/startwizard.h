#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;

// How the user chose to start, or None when the wizard closed without a
// choice (the program then ends).
enum class StartChoice { None, New, Open, Tutorial };

// The start wizard: a borderless modal window offering three ways to start.
// A click on a choice's picture or on its caption closes the wizard with that
// choice; the start procedure then reads choice() and acts on it.
class frmStart : public QDialog {
  Q_OBJECT

public:
  // Creates the wizard at its design place, hidden, with every control laid
  // out. Nothing is chosen yet.
  explicit frmStart(QWidget* parent = nullptr);

  // The choice that closed the wizard; None until a choice is made, and None
  // for good when the wizard was closed any other way (reject, a close
  // request, the Escape key).
  StartChoice choice() const { return m_choice; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void choose(StartChoice choice);
  StartChoice choiceOf(const QObject* control) const;

  QFrame* Shape1 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* imgNew = nullptr;
  QLabel* lblNew = nullptr;
  QLabel* imgOpen = nullptr;
  QLabel* lblOpen = nullptr;
  QLabel* imgTutor = nullptr;
  QLabel* lblTutor = nullptr;

  StartChoice m_choice = StartChoice::None;
};
