#pragma once

#include <QObject>

class OutlineEdits;
class QUndoStack;

// The document's undo stack of outline edits. Every completed edit of the
// outline edits becomes one step on a QUndoStack, which gives the menu its
// captions and states. A step is carried out through the outline edits
// before the stack moves, so that a step that refuses (and says why) leaves
// the stack where it was.
class OutlineHistory : public QObject {
  Q_OBJECT

public:
  // How many steps are kept; the oldest go first. A deleted section's file
  // stays in the deleted sections when its step goes.
  static constexpr int kStepLimit = 200;

  // Records the steps of edits, which must outlive the history.
  explicit OutlineHistory(OutlineEdits& edits, QObject* parent = nullptr);
  ~OutlineHistory() override;

  QUndoStack* stack() const { return stack_; }

  // Undoes the last step, or redoes the last undone one. False when there
  // was none or the step refused.
  bool undo();
  bool redo();
  // Forgets every step: the document they belong to has closed.
  void clear();

signals:
  // A step was undone or redone; caption says which.
  void stepDone(const QString& caption, bool undone);

private:
  OutlineEdits& edits_;
  QUndoStack* stack_;
};
