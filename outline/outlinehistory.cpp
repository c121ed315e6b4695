/*
 * Keeps a QUndoStack of the OutlineStep objects that OutlineEdits hands over through its onStep
 * hook, which the constructor installs and the destructor removes.
 */
#include "outlinehistory.h"

#include "outlineedits.h"
#include "outlinesteps.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

namespace {

// The stack's own undo and redo do nothing: the history has done the step
// through the outline edits already, and only lets the stack follow.
class StepCommand final : public QUndoCommand {
public:
  explicit StepCommand(std::unique_ptr<OutlineStep> step) : step_(std::move(step)) { setText(step_->caption()); }

  OutlineStep& step() const { return *step_; }
  void undo() override {}
  void redo() override {}

private:
  std::unique_ptr<OutlineStep> step_;
};

StepCommand* commandAt(const QUndoStack* stack, int index) {
  // The downcast assumes that every command on the stack came from the onStep hook below.
  return static_cast<StepCommand*>(const_cast<QUndoCommand*>(stack->command(index)));
}

}  // namespace

OutlineHistory::OutlineHistory(OutlineEdits& edits, QObject* parent)
    : QObject(parent), edits_(edits), stack_(new QUndoStack(this)) {
  stack_->setUndoLimit(kStepLimit);
  // push also calls redo, which does nothing here because the edit is already done.
  edits_.onStep = [this](std::unique_ptr<OutlineStep> step) { stack_->push(new StepCommand(std::move(step))); };
}

OutlineHistory::~OutlineHistory() {
  // Removed so that a later edit finds no hook into a destroyed stack.
  edits_.onStep = nullptr;
}

bool OutlineHistory::undo() {
  if (!stack_->canUndo()) return false;
  // index() counts the steps done, so the last done step is at index() - 1 and the next one to
  // redo is at index().
  StepCommand* command = commandAt(stack_, stack_->index() - 1);
  if (!edits_.UndoStep(command->step())) return false;
  stack_->undo();
  emit stepDone(command->text(), true);
  return true;
}

bool OutlineHistory::redo() {
  if (!stack_->canRedo()) return false;
  StepCommand* command = commandAt(stack_, stack_->index());
  if (!edits_.RedoStep(command->step())) return false;
  stack_->redo();
  emit stepDone(command->text(), false);
  return true;
}

void OutlineHistory::clear() {
  stack_->clear();
}
