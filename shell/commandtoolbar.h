#pragma once

#include "maincommands.h"

#include <QObject>
#include <QPoint>

#include <array>

class QFrame;
class QLabel;
class QWidget;

// The main window's toolbar: eleven command images in grey lines, each with
// a yellow hover label that shows while the pointer is over its image. At
// most one hover label is visible at a time. A left click on an image or on
// its shown label asks for the command through commandReleased; the toolbar
// runs nothing itself.
class CommandToolbar : public QObject {
  Q_OBJECT
public:
  // Builds the images, hover labels and lines in area at their design
  // places, every label hidden. Pointer moves over the area's own background
  // (the toolbar's empty space and the lines among it) hide the labels.
  explicit CommandToolbar(QWidget* area);

  // Pointer moves over widget hide the labels too (the editor's viewport).
  void hideLabelsOver(QWidget* widget);

  // Shows the command's hover label at its label left, top 0, hiding the
  // others; a label shown already stays as it is.
  void ShowHoverLabel(int command);
  void HideHoverLabels();
  // The label shown, or -1.
  int visibleHoverLabel() const;
  // The place a hover label was last shown at, in twips.
  QPoint hoverLabelPlace(int command) const;

  // Shows or hides the images and lines (full-screen writing hides them);
  // hover labels go either way.
  void setVisible(bool visible);

  // Lets the toolbar's top and bottom edge lines reach the given width.
  void setEdgeWidth(int pixels);

  QLabel* image(MainCommand command) const { return images_[static_cast<int>(command)]; }
  QLabel* hoverLabel(MainCommand command) const { return hoverLabels_[static_cast<int>(command)]; }
  // The top and bottom edge lines.
  QFrame* Line1;
  QFrame* Line2;

signals:
  // A left button pressed on a command's image or label was let go over it.
  void commandReleased(MainCommand command);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* area_;
  std::array<QLabel*, kMainCommandCount> images_{};
  std::array<QFrame*, 4> separators_{};
  std::array<QLabel*, kMainCommandCount> hoverLabels_{};
  std::array<QPoint, kMainCommandCount> labelPlaces_{};
};
