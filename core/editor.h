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
  virtual void clear() = 0;
};

// An editor held in a plain text, for tests and tools.
class MemoryEditor : public Editor {
public:
  QString value;
  QString text() const override { return value; }
  void setText(const QString& text) override { value = text; }
  void clear() override { value.clear(); }
};
