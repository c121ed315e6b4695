// Figures of the real windows (offscreen): the main window and the outline
// window on a document of up to 32,767 entries. Each event (a switch, a
// keystroke, an outline edit) is timed on its own, from the call that the
// user's action makes up to the paint that follows it; the figures are the
// median and, where a budget names it, the 99th percentile of the events of
// a repetition.
//
// The document lies in memory (tmpfs) unless a figure says "disk": its files
// are then on the disk of the build folder, where every write waits for its
// flush to the disk before the file is replaced.

#include "benchdata.h"
#include "budgetreporter.h"
#include "cp932.h"
#include "editorbox.h"
#include "fileio.h"
#include "mainwindow.h"
#include "manuscriptcount.h"
#include "outlinefile.h"
#include "outlinehistory.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "statusline.h"
#include "verticalpreview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using bench::Place;

double secondsOf(const QElapsedTimer& clock) {
  return clock.nsecsElapsed() / 1e9;
}

// Counts the paints a widget receives, so that a figure that claims to
// include the paint is known to have had one.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The main window with its outline window, shown, on a document of n
// entries; the document folder is the working directory while it lives, and
// the outline file is the document's path, so that outline edits rewrite it.
class Desk {
public:
  // The main window's inner size at design, menu bar included (pixels).
  static constexpr int kDesignWidth = 349;
  static constexpr int kDesignHeight = 245;

  Desk(int entries, Place place) : Desk(bench::outlineEntries(entries), place) {}
  Desk(const QStringList& entries, Place place)
      : dir_(bench::placeTemplate(place, "desk")), previous_(QDir::currentPath()), entries_(entries) {
    QDir::setCurrent(dir_.path());
    outlinePath = dir_.filePath(QStringLiteral("bench.cne"));
    WriteOutlineFile(outlinePath, MemoryOutline(entries_));
    window = new frmMain(prompts, dir_.path());
    window->CD.FileName = outlinePath;
    window->show();
    window->mokuji->show();
    window->mokuji->appendAll(entries_);
    QApplication::processEvents();
    // The editor of the design size, whatever the first-start places make of
    // the screen: the work of a switch grows with the text in view, and the
    // figures compare the same view from one change to the next.
    window->resize(kDesignWidth, kDesignHeight + window->statusLine()->sizeHint().height());
    QApplication::processEvents();
  }
  ~Desk() {
    window->txtMain->clear();
    window->session.CurrentSection.clear();
    prompts.log.clear();
    prompts.yes();
    window->close();
    delete window;
    QDir::setCurrent(previous_);
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  const QStringList& entries() const { return entries_; }
  QString folder() const { return dir_.path(); }
  // Scrolls the outline list to the entry, as the user does before a click;
  // not part of the switch.
  void scrollTo(int index) {
    QListWidget* list = window->mokuji->lstMokuji;
    list->scrollToItem(list->item(index));
    QApplication::processEvents();
  }
  // A left click on the entry, which must be in view: the press and the
  // release that the list receives, and everything they run.
  void click(int index) {
    QListWidget* list = window->mokuji->lstMokuji;
    const QPointF at = QRectF(list->visualItemRect(list->item(index))).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QCoreApplication::sendEvent(list->viewport(), &release);
  }
  void scrollAndClick(int index) {
    scrollTo(index);
    click(index);
  }

  ScriptedPrompts prompts;
  frmMain* window = nullptr;
  QString outlinePath;

private:
  QTemporaryDir dir_;
  QString previous_;
  QStringList entries_;
};

// A second full section, as long as the first but with other words.
QString otherWords(const QString& text) {
  return QString(text).replace(QStringLiteral("研究"), QStringLiteral("調査"));
}

const QString& otherFullSection() {
  static const QString text = otherWords(bench::fullSection());
  return text;
}

// One switch as the user sees it: the click on the entry, and the events
// that follow until the editor has laid out and painted its first screen.
// Apart, so that a profiler can be told to count this and nothing else
// (valgrind --toggle-collect='*clickAndPaint*').
[[gnu::noinline]] void clickAndPaint(Desk& desk, int index) {
  desk.click(index);
  QApplication::processEvents();
}

// A key typed and taken back with Backspace: the text is as before, and the
// section has undo steps.
void typeAndErase(EditorBox* editor) {
  for (const auto& [key, text] : {std::pair{Qt::Key_A, QStringLiteral("a")}, std::pair{Qt::Key_Backspace, QString()}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QCoreApplication::sendEvent(editor, &release);
  }
}

// Whether the sections switched between were typed in: the editor then keeps
// each one's document with its undo steps and shows it again, instead of
// filling a document with the text read.
enum class History { None, Kept };

// Switches back and forth between two full sections, far apart in the
// outline: lines of one sentence each (937 lines), or paragraphs of
// sentencesPerLine sentences, which show what the number of lines costs.
void sectionSwitch(benchmark::State& state, int entries, Place place, const std::string& name, int sentencesPerLine,
                   History history) {
  onlyAddedFigures(state);
  Desk desk(entries, place);
  const int first = 100, second = entries - 24;
  const QString firstText = bench::japaneseText(65535, sentencesPerLine), secondText = otherWords(firstText);
  WriteSectionFile(desk.entries()[first], firstText);
  WriteSectionFile(desk.entries()[second], secondText);
  desk.scrollAndClick(first);
  int next = second;
  if (history == History::Kept) {
    typeAndErase(desk.window->txtMain);
    desk.scrollAndClick(second);
    typeAndErase(desk.window->txtMain);
    next = first;
  }
  PaintCounter paints(desk.window->txtMain->viewport());
  QApplication::processEvents();
  paints.paints = 0;
  Latencies latencies;
  int switches = 0;
  for (auto _ : state) {
    desk.scrollTo(next);
    // As after typing: the section is written at the switch (an unchanged
    // one would not be written at all).
    desk.window->txtMain->setModified(true);
    QElapsedTimer clock;
    clock.start();
    clickAndPaint(desk, next);
    latencies.add(secondsOf(clock));
    ++switches;
    next = next == first ? second : first;
  }
  const QString& expected = next == first ? secondText : firstText;
  if (!desk.prompts.log.isEmpty()) return state.SkipWithError("a message appeared");
  if (desk.window->txtMain->text() != expected) return state.SkipWithError("the editor holds another text");
  if (paints.paints < switches) return state.SkipWithError("a switch was not painted");
  if ((history == History::Kept) != desk.window->txtMain->document()->isUndoAvailable())
    return state.SkipWithError("the undo steps of the section shown are not as the figure says");
  latencies.report(name, "ms");
}

// The steps of the same switch, timed one by one: the editor's text written
// into its section, the selected section read and decoded, the editor
// filled, and its first screen laid out and painted.
void switchParts(benchmark::State& state) {
  onlyAddedFigures(state);
  Desk desk(OutlineList::kMaxEntries, Place::Memory);
  const int first = 100, second = OutlineList::kMaxEntries - 24;
  WriteSectionFile(desk.entries()[first], bench::fullSection());
  WriteSectionFile(desk.entries()[second], otherFullSection());
  desk.scrollAndClick(first);
  QApplication::processEvents();
  Latencies write, read, decode, fill, paint;
  int next = second;
  for (auto _ : state) {
    frmMain& w = *desk.window;
    desk.scrollTo(next);
    w.mokuji->select(next);
    const QString selected = w.mokuji->selectedText();
    QElapsedTimer clock;
    clock.start();
    w.txtMain->setModified(true);  // as after typing: an unchanged section is not written at all
    if (!w.session.SaveCurrentSection().ok()) return state.SkipWithError("the write failed");
    write.add(secondsOf(clock));
    clock.restart();
    SectionRecord record;
    if (!ReadSectionFile(selected, record, w.session.documentFolder()).ok())
      return state.SkipWithError("the read failed");
    read.add(secondsOf(clock));
    clock.restart();
    w.txtMain->setText(record.text);
    w.session.CurrentSection = selected;
    fill.add(secondsOf(clock));
    clock.restart();
    QApplication::processEvents();
    paint.add(secondsOf(clock));
    // The decoder's share of the read, apart.
    QByteArray bytes;
    readPlainFile(w.session.documentFolder().filePath(selected), 2 + kMaxSectionBytes, bytes, Links::Refuse);
    clock.restart();
    const Cp932Decoded decoded = Cp932::decode(QByteArrayView(bytes).sliced(2));
    decode.add(secondsOf(clock));
    benchmark::DoNotOptimize(decoded.text.data());
    next = next == first ? second : first;
  }
  write.report("switch_part_write", "ms");
  read.report("switch_part_read_with_decode", "ms");
  decode.report("switch_part_decode_only", "ms");
  fill.report("switch_part_editor_fill", "ms");
  paint.report("switch_part_layout_and_paint", "ms");
}

// A full section with a character that code page 932 cannot hold in every
// tenth line, the first among them, where the keys are typed: the editor
// marks them, and the typed line is marked again at every keystroke.
QString unsavableSection() {
  QStringList lines = bench::fullSection().split(QStringLiteral("\r\n"));
  for (qsizetype i = 0; i < lines.size(); i += 10) lines[i].replace(QStringLiteral("研究"), QStringLiteral("研𠮷"));
  return lines.join(QStringLiteral("\r\n"));
}

// Keystrokes into the editor holding a full section, each sent as the key
// event (or the input method's commit) that the editor receives, and timed
// until the paint it caused is done.
// SpacedColumnKey: keys into a page of 1.5 line spacing and a column of 40
// full-width characters. PreviewOpenKey: keys with the 縦書きプレビュー open
// on the section, the typing paused now and then as a writer pauses, so
// that the preview lays the text out again (see typing()).
enum class Typing { Key, InputMethod, OneParagraphKey, UnsavableKey, SpacedColumnKey, PreviewOpenKey };

// The writer pauses after every so many keys, long enough for the preview
// to lay the text out again.
constexpr int kKeysBetweenPauses = 20;

void typing(benchmark::State& state, Typing kind, const std::string& name) {
  onlyAddedFigures(state);
  Desk desk(OutlineList::kMaxEntries, Place::Memory);
  const QString text = kind == Typing::OneParagraphKey ? bench::japaneseText(65535, 0) : bench::fullSection();
  WriteSectionFile(desk.entries()[100], text);
  desk.scrollAndClick(100);
  EditorBox* editor = desk.window->txtMain;
  // No section file can hold such a text: it is in the editor as if typed.
  if (kind == Typing::UnsavableKey) editor->setText(unsavableSection());
  if (kind == Typing::SpacedColumnKey) {
    editor->setLineSpacing(1.5);
    editor->setTextColumn(2, 40);
    QApplication::processEvents();
    const QTextLayout* first = editor->document()->firstBlock().layout();
    if (editor->viewport()->x() <= editor->contentsRect().x() || first->lineCount() == 0 ||
        first->lineAt(0).textLength() > 40)
      return state.SkipWithError("the page is not set");
  }
  VerticalPreview* preview = nullptr;
  QWidget* sheets = nullptr;
  if (kind == Typing::PreviewOpenKey) {
    desk.window->findChild<QAction*>(QStringLiteral("mnuVerticalPreview"))->trigger();
    preview = desk.window->verticalPreview();
    sheets = preview ? preview->findChild<QWidget*>(QStringLiteral("pages")) : nullptr;
    if (!sheets || !preview->isVisible() || preview->layout().pages.isEmpty())
      return state.SkipWithError("the preview did not open on the section");
  }
  PaintCounter paints(editor->viewport());
  std::optional<PaintCounter> sheetPaints;
  if (sheets) sheetPaints.emplace(sheets);
  QApplication::processEvents();
  paints.paints = 0;
  const qsizetype before = editor->document()->characterCount();
  Latencies latencies;
  // The longest pass of the event loop in each pause: the preview's new
  // layout or the paint of its sheets, which a key pressed just then waits
  // for.
  Latencies pauseStalls;
  int strokes = 0;
  // The writer's pause, until the preview has laid the text out again and
  // painted it (its timer may fire a little after its interval); false when
  // it did not within seconds.
  auto pause = [&] {
    sheetPaints->paints = 0;
    double longest = 0;
    QElapsedTimer clock;
    clock.start();
    while ((clock.elapsed() < VerticalPreview::kPauseMs || sheetPaints->paints == 0) && clock.elapsed() < 3000) {
      QElapsedTimer pass;
      pass.start();
      QApplication::processEvents();
      longest = std::max(longest, secondsOf(pass));
    }
    pauseStalls.add(longest);
    return sheetPaints->paints > 0;
  };
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    if (kind == Typing::InputMethod) {
      QInputMethodEvent commit;
      commit.setCommitString(QStringLiteral("あ"));
      QCoreApplication::sendEvent(editor, &commit);
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QCoreApplication::sendEvent(editor, &press);
      QCoreApplication::sendEvent(editor, &release);
    }
    QApplication::processEvents();  // the changed line laid out again and painted
    latencies.add(secondsOf(clock));
    ++strokes;
    if (preview && strokes % kKeysBetweenPauses == 0 && !pause())
      return state.SkipWithError("the preview did not follow the typing");
  }
  if (editor->document()->characterCount() != before + strokes) return state.SkipWithError("a keystroke was lost");
  if (paints.paints < strokes) return state.SkipWithError("a keystroke was not painted");
  if (kind == Typing::UnsavableKey && editor->document()->firstBlock().layout()->formats().isEmpty())
    return state.SkipWithError("the typed line is not marked");
  if (preview) {
    // After the last key too: the sheets shown are those of the text typed.
    if (strokes % kKeysBetweenPauses != 0 && !pause())
      return state.SkipWithError("the preview did not follow the typing");
    if (preview->lines() != CountManuscript(editor->toPlainText(), preview->layout().options).lines)
      return state.SkipWithError("the preview does not show the text typed");
  }
  // The text stays unsaved: the desk empties the editor before it closes.
  latencies.report(name, "ms");
  pauseStalls.report(name + "_pause_stall", "ms");
}

// Opens an outline file of n entries into the empty outline window: the
// file read, the list filled and painted.
void outlineOpen(benchmark::State& state, int entries, const std::string& name) {
  onlyAddedFigures(state);
  Desk desk(entries, Place::Memory);
  frmMokuji& list = *desk.window->mokuji;
  Latencies latencies;
  for (auto _ : state) {
    list.removeAll();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    if (!ReadOutlineFile(desk.outlinePath, list).ok() || list.count() != entries)
      return state.SkipWithError("the read failed");
    QApplication::processEvents();
    latencies.add(secondsOf(clock));
  }
  latencies.report(name, "ms");
}

// The Open command on a document that is already open: the user agrees to
// discard it, picks the outline file, and the list is emptied and filled again.
void openCommand(benchmark::State& state) {
  onlyAddedFigures(state);
  Desk desk(OutlineList::kMaxEntries, Place::Memory);
  Latencies latencies;
  for (auto _ : state) {
    desk.prompts.yes().file(desk.outlinePath);
    QElapsedTimer clock;
    clock.start();
    desk.window->runCommand(frmMain::Command::OpenDocument);
    QApplication::processEvents();
    latencies.add(secondsOf(clock));
    if (desk.window->mokuji->count() != OutlineList::kMaxEntries || desk.prompts.log.size() != 2)
      return state.SkipWithError("the open failed");
    desk.prompts.log.clear();
  }
  latencies.report("outline_open_command_32767", "ms");
}

// The Save command into the document's own folder: the outline file and its
// backup, each flushed to the disk before it replaces the old one.
void outlineSave(benchmark::State& state, int entries, Place place, const std::string& name) {
  onlyAddedFigures(state);
  Desk desk(entries, place);
  const QString target = QDir(desk.folder()).filePath(QStringLiteral("saved.cne"));
  Latencies latencies;
  for (auto _ : state) {
    desk.prompts.file(target);
    QElapsedTimer clock;
    clock.start();
    desk.window->runCommand(frmMain::Command::SaveDocument);
    latencies.add(secondsOf(clock));
    if (desk.prompts.log.size() != 1 || desk.prompts.pending() != 0) return state.SkipWithError("the save failed");
    desk.prompts.log.clear();
  }
  latencies.report(name, "ms");
}

// One outline edit as the user sees it: the edit and the paint that follows.
bool timed(Latencies& into, const std::function<bool()>& edit) {
  QElapsedTimer clock;
  clock.start();
  const bool done = edit();
  QApplication::processEvents();
  into.add(secondsOf(clock));
  return done;
}

// The selection the user made in the list before opening a dialog, scrolled
// into view and painted: not part of the edit.
void pickEntry(OutlineList& list, int index) {
  list.select(index);
  QApplication::processEvents();
}

// Adding, deleting, moving and renaming an entry in the middle of the
// largest outline, each with its section files and the outline file
// rewritten. Every edit is undone by its opposite, which is timed as well
// (the add by the delete).
void outlineEdits(benchmark::State& state) {
  onlyAddedFigures(state);
  Desk desk(OutlineList::kMaxEntries - 1, Place::Memory);
  frmMain& w = *desk.window;
  OutlineList& list = *w.mokuji;
  const int at = 16000, target = 21000;
  const QString renamed = desk.entries()[at];
  WriteSectionFile(renamed, bench::fullSection());
  const EntryTextParts parts = ParseEntryText(renamed);
  Latencies add, remove, move, rename;
  auto pick = [&](int index) { pickEntry(list, index); };
  for (auto _ : state) {
    // The entry added fills the outline to 32,767 entries; the move and the
    // renames run on the full outline, and the delete takes the entry away.
    pick(at);
    bool ok = timed(add, [&] { return w.edits.AddEntry(QStringLiteral("1"), QStringLiteral("追加した節")); });
    ok = ok && list.count() == OutlineList::kMaxEntries;
    for (const auto& [from, to] : {std::pair{at, target}, std::pair{target, at}}) {
      pick(from);
      ok = ok && w.edits.StartMove();
      pick(to);
      ok = ok && timed(move, [&] { return w.edits.ConfirmMove(false, QString()); });
    }
    pick(at);
    ok = ok && w.edits.StartRename().has_value() &&
         timed(rename, [&] { return w.edits.ExecuteRename(QStringLiteral("改名した節"), QStringLiteral("0")); });
    pick(at);
    ok = ok && w.edits.StartRename().has_value() &&
         timed(rename, [&] { return w.edits.ExecuteRename(parts.name, QString::number(parts.level)); });
    // The new entry follows the block of the one selected.
    const int added = list.indexOf(QStringLiteral("…追加した節"));
    pick(added);
    desk.prompts.yes();
    ok = ok && added > at && timed(remove, [&] { return w.edits.DeleteSelected(); });
    // The delete's question is the one message.
    if (!ok || desk.prompts.log.size() != 1 || list.count() != OutlineList::kMaxEntries - 1 ||
        list.textAt(at) != renamed)
      return state.SkipWithError("an edit failed");
    desk.prompts.log.clear();
  }
  add.report("outline_add_32767", "ms");
  remove.report("outline_delete_32767", "ms");
  move.report("outline_move_32767", "ms");
  rename.report("outline_rename_32767", "ms");
}

// Undoing a delete and a rename in the middle of the largest outline, each
// with its files and the outline file; and dragging a chapter of 1,000
// headings (one with 999 under it) across it and back.
void outlineUndoAndDrag(benchmark::State& state) {
  onlyAddedFigures(state);
  QStringList entries = bench::outlineEntries(OutlineList::kMaxEntries);
  const int chapter = 10000, size = 1000, dropAt = 30000;
  entries[chapter] = QStringLiteral("第%1章 大きな章").arg(chapter);
  for (int i = chapter + 1; i < chapter + size; ++i)
    entries[i] = QString(1 + i % 3, QChar(kLevelMark)) + QStringLiteral("第%1節 研究の方法と結果").arg(i);
  // The next chapter ends the block.
  entries[chapter + size] = QStringLiteral("第%1章 次の章").arg(chapter + size);
  Desk desk(entries, Place::Memory);
  frmMain& w = *desk.window;
  OutlineList& list = *w.mokuji;
  const int at = 16000;
  const QString entry = desk.entries()[at];
  WriteSectionFile(entry, bench::fullSection());
  Latencies undoDelete, undoRename, drag;
  auto pick = [&](int index) { pickEntry(list, index); };
  for (auto _ : state) {
    pick(at);
    desk.prompts.yes();
    bool ok = w.edits.DeleteSelected() && list.count() == OutlineList::kMaxEntries - 1;
    ok = ok && timed(undoDelete, [&] { return w.history->undo(); }) && list.textAt(at) == entry;
    pick(at);
    ok = ok && w.edits.StartRename().has_value() &&
         w.edits.ExecuteRename(QStringLiteral("改名した節"), QStringLiteral("0"));
    ok = ok && timed(undoRename, [&] { return w.history->undo(); }) && list.textAt(at) == entry;
    // Across the outline and back: the block lands before the entry dropped on.
    ok = ok && timed(drag, [&] { return w.edits.DragMove(chapter, dropAt); }) &&
         list.textAt(dropAt - size) == desk.entries()[chapter];
    ok = ok && timed(drag, [&] { return w.edits.DragMove(dropAt - size, chapter); }) &&
         list.textAt(chapter) == desk.entries()[chapter];
    // The delete's question is the one message.
    if (!ok || desk.prompts.log.size() != 1) {
      const std::string why = ("an edit or its undo failed: " + desk.prompts.log.join(" / ")).toStdString();
      return state.SkipWithError(why.c_str());
    }
    desk.prompts.log.clear();
  }
  undoDelete.report("outline_undo_delete_32767", "ms");
  undoRename.report("outline_undo_rename_32767", "ms");
  drag.report("outline_drag_1000_in_32767", "ms");
}

std::string sized(const char* prefix, int entries) {
  return prefix + std::to_string(entries);
}

const bool registered = [] {
  using benchmark::RegisterBenchmark;
  for (const int n : bench::kSizes) {
    const std::string name = sized("section_switch_65535B_in_", n);
    RegisterBenchmark(name.c_str(), sectionSwitch, n, Place::Memory, name, 1, History::None)->Iterations(200);
  }
  RegisterBenchmark("section_switch_65535B_in_32767_disk", sectionSwitch, OutlineList::kMaxEntries, Place::Disk,
                    std::string("section_switch_65535B_in_32767_disk"), 1, History::None)
      ->Iterations(100);
  RegisterBenchmark("section_switch_65535B_paragraphs_in_32767", sectionSwitch, OutlineList::kMaxEntries, Place::Memory,
                    std::string("section_switch_65535B_paragraphs_in_32767"), 10, History::None)
      ->Iterations(200);
  // Against section_switch_65535B_in_32767 of the same run.
  RegisterBenchmark("section_switch_65535B_kept_in_32767", sectionSwitch, OutlineList::kMaxEntries, Place::Memory,
                    std::string("section_switch_65535B_kept_in_32767"), 1, History::Kept)
      ->Iterations(200);
  RegisterBenchmark("switch_parts", switchParts)->Iterations(200);
  RegisterBenchmark("typing_65535B", typing, Typing::Key, std::string("typing_65535B"))->Iterations(300);
  RegisterBenchmark("typing_65535B_input_method", typing, Typing::InputMethod,
                    std::string("typing_65535B_input_method"))
      ->Iterations(300);
  RegisterBenchmark("typing_65535B_one_paragraph", typing, Typing::OneParagraphKey,
                    std::string("typing_65535B_one_paragraph"))
      ->Iterations(100);
  RegisterBenchmark("typing_65535B_unsavable_marked", typing, Typing::UnsavableKey,
                    std::string("typing_65535B_unsavable_marked"))
      ->Iterations(300);
  RegisterBenchmark("typing_65535B_spaced_column", typing, Typing::SpacedColumnKey,
                    std::string("typing_65535B_spaced_column"))
      ->Iterations(300);
  RegisterBenchmark("typing_65535B_preview_open", typing, Typing::PreviewOpenKey,
                    std::string("typing_65535B_preview_open"))
      ->Iterations(200);
  for (const int n : bench::kSizes) {
    const std::string name = sized("outline_open_into_list_", n);
    RegisterBenchmark(name.c_str(), outlineOpen, n, name)->Iterations(15);
  }
  RegisterBenchmark("outline_open_command_32767", openCommand)->Iterations(15);
  for (const int n : bench::kSizes) {
    const std::string name = sized("outline_save_", n);
    RegisterBenchmark(name.c_str(), outlineSave, n, Place::Memory, name)->Iterations(15);
  }
  RegisterBenchmark("outline_save_32767_disk", outlineSave, OutlineList::kMaxEntries, Place::Disk,
                    std::string("outline_save_32767_disk"))
      ->Iterations(10);
  RegisterBenchmark("outline_edits_32767", outlineEdits)->Iterations(10);
  RegisterBenchmark("outline_undo_and_drag_32767", outlineUndoAndDrag)->Iterations(10);
  return true;
}();

}  // namespace
