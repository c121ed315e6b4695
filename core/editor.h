#pragma once

#include <QString>

// The editor as core sees it: the text of the section being edited, with
// line breaks as CR LF. The main window's text box implements it.
class Editor {
public:
  virtual ~Editor() = default;
  virtual QString text() const = 0;
  // Whether the text is empty; cheaper than text() for a long section.
  virtual bool isEmpty() const { return text().isEmpty(); }
  // Replaces the text; the caret stands at the start and nothing is selected.
  virtual void setText(const QString& text) = 0;
  // Shows a section's text as read from its file at sectionPath. An editor
  // that keeps what the writer left in each section (caret, view, undo) takes
  // it up again when text is still what it left; by default, setText.
  virtual void openSection(const QString& sectionPath, const QString& text) {
    (void)sectionPath;
    setText(text);
  }
  // Lets go of everything kept for sections visited before (another document
  // was opened).
  virtual void forgetSections() {}
  virtual void clear() = 0;
  // Whether the text changed since it was set or last saved: typed, pasted,
  // replaced or recovered. Text that did not change is never written back,
  // so that looking at a section leaves its file as it is.
  virtual bool isModified() const = 0;
  // Marks the text as on disk (false) or as waiting to be saved (true).
  virtual void setModified(bool modified) = 0;
};

// An editor held in a plain text, for tests and tools. Its text counts as
// changed when value differs from what was last set or saved, as text typed
// into a real editor would.
class MemoryEditor : public Editor {
public:
  QString value;
  QString text() const override { return value; }
  void setText(const QString& text) override {
    value = text;
    setModified(false);
  }
  void clear() override { setText(QString()); }
  bool isModified() const override { return markedModified_ || value != saved_; }
  void setModified(bool modified) override {
    markedModified_ = modified;
    if (!modified) saved_ = value;
  }

private:
  QString saved_;
  bool markedModified_ = false;
};
