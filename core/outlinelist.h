#pragma once

#include <QString>
#include <QStringList>

// The outline as core sees it: the entry texts in outline order, positions
// from 0, at most one selected. The outline window's list implements it; tests
// and tools use MemoryOutline.
class OutlineList {
public:
  // Positions and counts are 16-bit in the document model.
  static constexpr int kMaxEntries = 32767;

  virtual ~OutlineList() = default;
  virtual int count() const = 0;
  virtual QString textAt(int index) const = 0;
  // -1 when no entry is selected.
  virtual int selectedIndex() const = 0;
  virtual void insert(int index, const QString& text) = 0;
  virtual void remove(int index) = 0;
  // Selects the entry (-1: none) without raising the selection event, so
  // that no section switch follows.
  virtual void select(int index) = 0;
  // Appends many entries at once; a list widget fills itself faster this way.
  virtual void appendAll(const QStringList& texts) {
    for (const QString& text : texts) insert(count(), text);
  }
  // Moves the count entries from `from` on so that they start at `to`, a
  // position in the list as it is without them (0 to count() - count). The
  // selected entry stays selected, also inside the block.
  virtual void moveBlock(int from, int count, int to) {
    const int selected = selectedIndex();
    QStringList block;
    for (int i = 0; i < count; ++i) block.append(textAt(from + i));
    for (int i = count - 1; i >= 0; --i) remove(from + i);
    for (int i = 0; i < count; ++i) insert(to + i, block[i]);
    if (selected >= from && selected < from + count) select(to + selected - from);
  }
  // Removes every entry.
  virtual void removeAll() {
    while (count() > 0) remove(count() - 1);
  }
  // The position of the first entry with exactly this text, or -1.
  int indexOf(const QString& text) const {
    const int n = count();
    for (int i = 0; i < n; ++i)
      if (textAt(i) == text) return i;
    return -1;
  }

  // The selected entry's text, or the empty text when none is selected.
  QString selectedText() const {
    const int index = selectedIndex();
    return index >= 0 && index < count() ? textAt(index) : QString();
  }
};

// An outline held in a plain list.
class MemoryOutline : public OutlineList {
public:
  MemoryOutline() = default;
  explicit MemoryOutline(QStringList texts) : texts_(std::move(texts)) {}

  int count() const override { return static_cast<int>(texts_.size()); }
  QString textAt(int index) const override { return texts_.at(index); }
  int selectedIndex() const override { return selected_; }
  void insert(int index, const QString& text) override {
    texts_.insert(index, text);
    if (selected_ >= index) ++selected_;  // the selected entry stays selected
  }
  void remove(int index) override {
    texts_.removeAt(index);
    if (selected_ == index)
      selected_ = -1;
    else if (selected_ > index)
      --selected_;
  }
  void appendAll(const QStringList& texts) override { texts_.append(texts); }
  void removeAll() override {
    texts_.clear();
    selected_ = -1;
  }
  void select(int index) override { selected_ = index; }
  const QStringList& texts() const { return texts_; }

private:
  QStringList texts_;
  int selected_ = -1;
};
