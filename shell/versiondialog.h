#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

// The version command: opens the version dialog, centred on the screen and
// modal. When the user clicks its hidden spot, the certificate dialog takes
// its place, also centred and modal. Returns once the last of them is closed;
// the version dialog does not come back after the certificate.
void showVersionDialog(QWidget* parent = nullptr);

// The version dialog: the product's name, version and rights statement in a
// fixed-size tool window. Command1 and the close box close it; a left click
// on the empty, invisible Label7 in the lower left corner closes it too and
// marks that the certificate should follow. Escape does not close it.
class VersionManager : public QDialog {
  Q_OBJECT

public:
  // Creates the dialog at its design place, hidden, with every control laid
  // out.
  explicit VersionManager(QWidget* parent = nullptr);

  // Whether the dialog was closed by a click on the hidden spot.
  bool hiddenSpotClicked() const { return m_hiddenSpotClicked; }

protected:
  // Takes Enter on Command1 as a click and swallows Escape.
  void keyPressEvent(QKeyEvent* event) override;
  // Watches the hidden spot for its click.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QFrame* Line1 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Command1 = nullptr;
  QLabel* Label7 = nullptr;

  bool m_hiddenSpotPressed = false;
  bool m_hiddenSpotClicked = false;
};

// The certificate dialog: who made the program, in Japanese on the left and
// in English on the right, in a fixed-size tool window. Command1 and the
// close box close it; Escape does not.
class EasterEgg : public QDialog {
  Q_OBJECT

public:
  // Creates the dialog at its design place, hidden, with every control laid
  // out.
  explicit EasterEgg(QWidget* parent = nullptr);

protected:
  // Takes Enter on Command1 as a click and swallows Escape.
  void keyPressEvent(QKeyEvent* event) override;

private:
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QFrame* Line1 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QFrame* Line2 = nullptr;
  QPushButton* Command1 = nullptr;
};
