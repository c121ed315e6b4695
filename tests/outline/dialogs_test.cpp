/*
 * Drives the edit, move and rename dialogs as real widgets over a fixture that wires an in-memory
 * outline and editor, scripted prompts, a CommonDialog, a DocumentSession and OutlineEdits, with a
 * temporary folder as the working directory so section files are read and written by bare entry
 * text. The tests check each window's form, the place of every control in twips, Tab order, that
 * Enter and Esc do nothing, the level arrows, and what each button leaves in the outline, the
 * section files, the editor text, the session's pending move and the prompt log. Two derived
 * fixtures start a move or a rename in SetUp, as the outline window would, before each of their
 * tests. The modal openers are driven through answerModals, whose callbacks act on each modal as
 * it appears and whose result counts them.
 */
#include "editdialog.h"
#include "movedialog.h"
#include "outlinedialogs.h"
#include "renamedialog.h"

#include "centreonscreen.h"
#include "commondialog.h"
#include "documentsession.h"
#include "editor.h"
#include "entrytext.h"
#include "japanesefont.h"
#include "modal.h"
#include "movevalues.h"
#include "outlineedits.h"
#include "outlinelist.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"
#include "twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Chooses which dialog make() builds; nameOf gives the object name that dialog must carry.
enum class Kind { Edit, Move, Rename };

// Maps a kind to the dialog's expected object name; the empty return after the switch is reached
// only by a value outside the enum.
const char* nameOf(Kind kind) {
  switch (kind) {
  case Kind::Edit:
    return "frmEdit";
  case Kind::Move:
    return "frmMove";
  case Kind::Rename:
    return "frmRename";
  }
  return "";
}

// All three kinds, for the tests that repeat the same checks on every dialog.
constexpr Kind kAllKinds[] = {Kind::Edit, Kind::Move, Kind::Rename};

// Dialogs over a real OutlineEdits: the outline in memory, the editor's text
// in memory, messages answered from a script, and the document folder a
// fresh working directory.
class DialogFixture : public ::testing::Test {
protected:
  // Deleted with its contents when the fixture ends; SetUp makes it the working directory.
  QTemporaryDir dir;
  // Restored in TearDown so later tests run in the directory they started in.
  QString previousDir;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  // Members are built in declaration order, so prompts, outline and editor already exist when cd,
  // session and edits take references to them; reordering these lines would hand out references to
  // unbuilt members.
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  OutlineEdits edits{outline, editor, prompts, session};

  // The working directory is what makes WriteSectionFile, QFile::exists and QFile::rename with a
  // bare entry text act inside the temporary folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
  }

  // The directory is restored before the prompt checks, so a failing check still leaves it as it
  // was; the log is printed when a prompt was left unanswered.
  void TearDown() override {
    QDir::setCurrent(previousDir);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
    EXPECT_EQ(prompts.pending(), 0u);
  }

  // The outline with these entries, each with a section file that holds
  // "<entry>の本文", and the entry at selected (-1: none) selected.
  void document(const QStringList& entries, int selected) {
    // Entries are appended, so they keep the given order; each file is named by the full entry
    // text, level marks included, as with …結論.
    for (const QString& entry : entries) {
      outline.insert(outline.count(), entry);
      ASSERT_TRUE(WriteSectionFile(entry, entry + QStringLiteral("の本文")).ok());
    }
    outline.select(selected);
  }

  // The section's text, or "(none)" when its file is missing.
  static QString section(const QString& entry) {
    // A missing file is told apart from an empty one: a freshly added entry's file reads as an
    // empty text, not as (none).
    if (!QFile::exists(entry)) return QStringLiteral("(none)");
    SectionRecord record;
    ReadSectionFile(entry, record);
    return record.text;
  }

  // A snapshot of the whole folder, compared before and after an action to show it wrote nothing.
  QString folder() const { return snapshotFolder(dir.path()); }

  // The rename dialog gets a fixed start of 結論 at level 1, which the placement table expects in
  // txtXName and txtMove.
  std::unique_ptr<QDialog> make(Kind kind) {
    switch (kind) {
    case Kind::Edit:
      return std::make_unique<frmEdit>(edits);
    case Kind::Move:
      return std::make_unique<frmMove>(edits);
    case Kind::Rename:
      return std::make_unique<frmRename>(edits, OutlineEdits::RenameStart{QStringLiteral("結論"), 1});
    }
    return nullptr;
  }

  // Focus and key events reach the dialog only once it is active; a window that never becomes
  // active fails the calling test there.
  static void showActive(QWidget* dialog) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  }

  // Presses and releases the left button at the control's centre, where QTest clicks by default.
  static void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

  // Japanese text arrives through the input method, committed as a whole;
  // the input method serves only widgets that take it.
  static void type(QWidget* box, const QString& text) {
    // A QLineEdit made read-only turns this attribute off, so the commit is never sent and the box
    // keeps its text, as the rename tests check on txtXName.
    if (!box->testAttribute(Qt::WA_InputMethodEnabled)) return;
    // The commit string is inserted at the cursor as a finished composition, the way a confirmed
    // conversion arrives.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
  }
};

using OutlineDialogs = DialogFixture;
using EditDialog = DialogFixture;

// A missing control records a failure naming it and returns null, so the test goes on to report
// the rest.
QWidget* control(QWidget* dialog, const QString& name) {
  QWidget* found = dialog->findChild<QWidget*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// The visible text of a control: a label's or button's text, a group box's title, a line edit's
// contents; any other widget gives an empty string.
QString textOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) return frame->title();
  if (const auto* box = qobject_cast<const QLineEdit*>(widget)) return box->text();
  return {};
}

// Each dialog must be a tool window with only a caption and a close box, fixed at its drawn inner
// size.
TEST_F(OutlineDialogs, EachIsAFixedSizeToolWindowWithCaptionAndCloseBoxOnly) {
  const struct {
    Kind kind;
    QString caption;
    QSize inner;  // 15 twips per pixel
  } cases[] = {
      {Kind::Edit, QStringLiteral("編集ウィンドー"), {197, 418}},
      {Kind::Move, QStringLiteral("移動のﾌﾟﾛﾊﾟﾃｨ"), {149, 148}},
      {Kind::Rename, QStringLiteral("名前変更のﾌﾟﾛﾊﾟﾃｨ"), {171, 182}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    const auto dialog = make(c.kind);
    EXPECT_EQ(dialog->objectName(), QString::fromLatin1(nameOf(c.kind)));
    EXPECT_EQ(dialog->windowTitle(), c.caption);
    // A tool window has no task bar button.
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // A dialog just built is not yet shown; showing is left to the opener or to showActive.
    EXPECT_FALSE(dialog->isVisible());
    // Size, minimum and maximum all equal the drawn size, so no edge of the window can be dragged.
    EXPECT_EQ(dialog->size(), c.inner);
    EXPECT_EQ(dialog->minimumSize(), c.inner);
    EXPECT_EQ(dialog->maximumSize(), c.inner);
    showActive(dialog.get());
    // A resize after showing is clamped to the maximum size, so doubling the size must leave it
    // unchanged.
    dialog->resize(c.inner * 2);
    EXPECT_EQ(dialog->size(), c.inner);
  }
}

// Every control at its drawn place, in its frame, with its text. A label
// sized to its text keeps its place and grows with a larger font instead of
// cutting the text off.
TEST_F(OutlineDialogs, ControlsSitAtTheirDrawnPlaces) {
  // One drawn control: its dialog, object name, parent's object name, shown text and place in
  // twips relative to the parent.
  struct Row {
    Kind kind;
    const char* name;
    const char* parent;
    QString text;
    TwipsRect place;
    bool sizedToText = false;
  };
  // Places are turned into pixels at 15 twips each: cmdCancel of frmEdit at 120,60 sized 2715 by
  // 495 must sit at 8,4 sized 181 by 33.
  const Row rows[] = {
      {Kind::Edit, "cmdCancel", "frmEdit", QStringLiteral("キャンセル"), {120, 60, 2715, 495}},
      {Kind::Edit, "Frame1", "frmEdit", QStringLiteral("目次の追加"), {0, 660, 2955, 1275}},
      {Kind::Edit, "Label2", "Frame1", QStringLiteral("追加する目次名："), {120, 240, 1320, 180}, true},
      {Kind::Edit, "txtAdd", "Frame1", QString(), {180, 420, 2655, 315}},
      {Kind::Edit, "Label1", "Frame1", QStringLiteral("階層："), {180, 900, 450, 180}, true},
      {Kind::Edit, "txtKaiso", "Frame1", QStringLiteral("0"), {660, 840, 435, 270}},
      {Kind::Edit, "lblUP", "Frame1", QStringLiteral("↑"), {1140, 780, 180, 180}, true},
      {Kind::Edit, "lblDOWN", "Frame1", QStringLiteral("↓"), {1140, 1020, 180, 180}, true},
      {Kind::Edit, "cmdAdd", "Frame1", QStringLiteral("追加"), {2280, 780, 555, 435}},
      {Kind::Edit, "Frame2", "frmEdit", QStringLiteral("目次の移動"), {0, 1980, 2955, 1215}},
      {Kind::Edit,
       "Label3",
       "Frame2",
       QStringLiteral("移動する目次を選んでから下の移動ボタンを押してください。"),
       {180, 300, 2535, 435}},
      {Kind::Edit, "cmdMove", "Frame2", QStringLiteral("移動"), {2280, 720, 555, 435}},
      {Kind::Edit, "Frame3", "frmEdit", QStringLiteral("目次名の変更"), {0, 3240, 2955, 1095}},
      {Kind::Edit,
       "Label4",
       "Frame3",
       QStringLiteral("名前を変更する目次を選んで下の変更ボタンを押してください。"),
       {120, 240, 2715, 435}},
      {Kind::Edit, "cmdRENAME", "Frame3", QStringLiteral("変更"), {2280, 600, 555, 435}},
      {Kind::Edit, "Frame4", "frmEdit", QStringLiteral("目次の削除"), {0, 4380, 2955, 1815}},
      {Kind::Edit,
       "Label5",
       "Frame4",
       QStringLiteral("削除する目次を選んで下の削除ボタンを押してください。削除した目次は"
                      "「目次の編集を元に戻す」や「削除した見出し」で戻せます。"),
       {120, 240, 2775, 1050}},
      {Kind::Edit, "cmdDel", "Frame4", QStringLiteral("削除"), {2280, 1320, 555, 435}},

      {Kind::Move, "Frame1", "frmMove", QStringLiteral("移動のﾌﾟﾛﾊﾟﾃｨ"), {60, 60, 2115, 1335}},
      {Kind::Move, "Option1[0]", "Frame1", QStringLiteral("同じ階層に移動する"), {180, 240, 1875, 255}},
      {Kind::Move, "Option1[1]", "Frame1", QStringLiteral("違う階層に移動する"), {180, 480, 1875, 255}},
      {Kind::Move, "Label1", "Frame1", QStringLiteral("階層："), {600, 900, 450, 180}, true},
      {Kind::Move, "txtMove", "Frame1", QStringLiteral("0"), {1080, 840, 555, 315}},
      {Kind::Move, "lblUP", "Frame1", QStringLiteral("↑"), {1680, 780, 180, 180}, true},
      {Kind::Move, "lblDOWN", "Frame1", QStringLiteral("↓"), {1680, 1020, 180, 180}, true},
      {Kind::Move, "cmdMove", "frmMove", QStringLiteral("移動"), {60, 1440, 2115, 375}},
      {Kind::Move, "cmdCancel", "frmMove", QStringLiteral("取消"), {60, 1860, 2115, 315}},

      {Kind::Rename, "Label1", "frmRename", QStringLiteral("変更前の名前："), {60, 60, 1170, 180}, true},
      {Kind::Rename, "txtXName", "frmRename", QStringLiteral("結論"), {60, 300, 2415, 315}},
      {Kind::Rename, "Image1", "frmRename", QString(), {1020, 720, 480, 480}},
      {Kind::Rename, "Label2", "frmRename", QStringLiteral("新しい名前："), {60, 900, 930, 180}, true},
      {Kind::Rename, "txtNewName", "frmRename", QString(), {60, 1140, 2415, 315}},
      {Kind::Rename, "Label3", "frmRename", QStringLiteral("階層："), {480, 1620, 450, 180}, true},
      {Kind::Rename, "txtMove", "frmRename", QStringLiteral("1"), {960, 1560, 555, 315}},
      {Kind::Rename, "lblUP", "frmRename", QStringLiteral("↑"), {1560, 1500, 180, 180}, true},
      {Kind::Rename, "lblDOWN", "frmRename", QStringLiteral("↓"), {1560, 1740, 180, 180}, true},
      {Kind::Rename, "cmdExe", "frmRename", QStringLiteral("実行"), {60, 1980, 2415, 315}},
      {Kind::Rename, "cmdCancel", "frmRename", QStringLiteral("キャンセル"), {60, 2340, 2415, 315}},
  };
  for (Kind kind : kAllKinds) {
    const auto dialog = make(kind);
    int controls = 0;
    for (const Row& row : rows) {
      if (row.kind != kind) continue;
      // Counts this dialog's rows, to compare with its named children after the loop.
      ++controls;
      SCOPED_TRACE(std::string(nameOf(kind)) + "." + row.name);
      QWidget* widget = control(dialog.get(), QString::fromLatin1(row.name));
      // control() has already recorded the failure; skipping keeps the checks below from using
      // null.
      if (!widget) continue;
      // The parent is compared by object name, so a control drawn in a frame must be a direct
      // child of that group box.
      EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
      EXPECT_EQ(textOf(widget), row.text);
      const QRect drawn = row.place.toPixels();
      // A label sized to its text keeps its drawn top-left, may grow but never shrink below the
      // drawn size, and is never smaller than its size hint, so a larger font widens it instead of
      // clipping.
      if (row.sizedToText) {
        EXPECT_EQ(widget->pos(), drawn.topLeft());
        EXPECT_GE(widget->width(), drawn.width());
        EXPECT_GE(widget->height(), drawn.height());
        EXPECT_GE(widget->width(), widget->sizeHint().width());
        EXPECT_GE(widget->height(), widget->sizeHint().height());
      } else {
        // Every other control must match its drawn rectangle exactly.
        EXPECT_EQ(widget->geometry(), drawn);
      }
    }
    // Nothing on the dialog beyond the drawn controls.
    int widgets = 0;
    // Only children with an object name are counted, so unnamed widgets in the dialog do not count
    // against the table.
    for (QWidget* child : dialog->findChildren<QWidget*>())
      if (!child->objectName().isEmpty()) ++widgets;
    // With every row found, equal counts mean the dialog holds exactly the drawn named controls.
    EXPECT_EQ(widgets, controls) << nameOf(kind);
  }
}

// The level and old or new name boxes centre their text while txtAdd is left-aligned; only the
// horizontal bits are compared.
TEST_F(OutlineDialogs, BoxesAlignAndWrapAsDrawn) {
  frmEdit edit(edits);
  frmMove move(edits);
  frmRename rename(edits, {QStringLiteral("結論"), 1});
  for (QLineEdit* box : {edit.txtKaiso, move.txtMove, rename.txtXName, rename.txtNewName, rename.txtMove}) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }
  EXPECT_EQ(edit.txtAdd->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  // The old name is shown read-only; the new name and the level stay editable.
  EXPECT_TRUE(rename.txtXName->isReadOnly());
  EXPECT_FALSE(rename.txtNewName->isReadOnly());
  EXPECT_FALSE(rename.txtMove->isReadOnly());
  // The three long instructions of the edit dialog wrap; the next test checks that they fit.
  for (QLabel* label : {edit.Label3, edit.Label4, edit.Label5}) EXPECT_TRUE(label->wordWrap());
}

// The wrapped texts of the edit dialog are not cut off, in the program's
// Japanese faces nor in the platform's default face, whose lines are taller.
TEST_F(OutlineDialogs, WrappedTextsFitTheirLabels) {
  // Saved to be restored, since QApplication::setFont changes the font of every widget built
  // afterwards, in later tests as well.
  const QFont platformFont = QApplication::font();
  QFont programFont = platformFont;
  // The platform font's other attributes with the installed Japanese families as its faces.
  programFont.setFamilies(installedJapaneseFontFamilies());
  for (const QFont& font : {programFont, platformFont}) {
    SCOPED_TRACE(font.family().toStdString());
    QApplication::setFont(font);
    // Built after setFont, so its labels lay out in that font.
    frmEdit edit(edits);
    // heightForWidth at the label's own width is the height its wrapped text needs, which must not
    // exceed the drawn height.
    for (QLabel* label : {edit.Label3, edit.Label4, edit.Label5})
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->objectName().toStdString();
  }
  // EXPECT failures do not return early, so the platform font is always restored.
  QApplication::setFont(platformFont);
}

// Focus at opening, then Tab round the whole chain and back to the start,
// and Shift+Tab the other way. Labels, frames and the unselected option
// never take the focus from the keyboard.
TEST_F(OutlineDialogs, FocusStartsAtItsControlAndTabFollowsTheDrawnOrder) {
  const struct {
    const char* what;
    Kind kind;
    const char* chooseOption;  // an option the user selects first, or null
    QStringList chain;         // the focus at opening (or after the choice) first
  } cases[] = {
      {"edit", Kind::Edit, nullptr, {"cmdCancel", "txtKaiso", "txtAdd", "cmdAdd", "cmdMove", "cmdRENAME", "cmdDel"}},
      {"move within the level", Kind::Move, nullptr, {"Option1[0]", "cmdMove", "cmdCancel"}},
      {"move to another level", Kind::Move, "Option1[1]", {"Option1[1]", "cmdMove", "txtMove", "cmdCancel"}},
      {"move back within the level", Kind::Move, "Option1[0]", {"Option1[0]", "cmdMove", "cmdCancel"}},
      {"rename", Kind::Rename, nullptr, {"txtNewName", "txtXName", "cmdExe", "cmdCancel", "txtMove"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dialog = make(c.kind);
    showActive(dialog.get());
    // Only the checked option of the pair is in the Tab chain, and choosing Option1[1] also
    // enables txtMove, which joins the chain between cmdMove and cmdCancel.
    if (c.chooseOption) {
      // From the other option, so that the choice changes something.
      QTest::mouseClick(control(dialog.get(), "Option1[1]"), Qt::LeftButton);
      QTest::mouseClick(control(dialog.get(), QString::fromLatin1(c.chooseOption)), Qt::LeftButton);
    }
    // A lost focus shows up as (none) in the compared lists.
    const auto focusName = [] {
      return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
    };
    // One Tab per control must come back to the first: for the move chain this gives Option1[0],
    // cmdMove, cmdCancel, Option1[0].
    QStringList forward{focusName()};
    for (int i = 0; i < c.chain.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      forward << focusName();
    }
    EXPECT_EQ(forward, c.chain + QStringList{c.chain.first()});
    QStringList backward{focusName()};
    for (int i = 0; i < c.chain.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward << focusName();
    }
    // Backward starts where forward ended and walks the chain from its end: for the move chain
    // Option1[0], cmdCancel, cmdMove, Option1[0].
    QStringList reversed{c.chain.first()};
    for (qsizetype i = c.chain.size() - 1; i >= 0; --i) reversed << c.chain.at(i);
    EXPECT_EQ(backward, reversed);
  }
}

// Neither key does anything anywhere in a dialog: no button works, nothing
// is asked and the dialog stays open. The boxes hold what would let every
// button complete its work, so any click would show.
TEST_F(OutlineDialogs, EnterAndEscDoNothing) {
  // Two entries with …結論 selected, so each button would have an entry to act on.
  document({QStringLiteral("序論"), QStringLiteral("…結論")}, 1);
  const QString before = folder();
  for (Kind kind : kAllKinds) {
    SCOPED_TRACE(nameOf(kind));
    // The move and rename dialogs open on a move or rename already started, as the outline window
    // starts them.
    if (kind == Kind::Move) {
      ASSERT_TRUE(edits.StartMove());
    }
    if (kind == Kind::Rename) {
      ASSERT_TRUE(edits.StartRename());
    }
    // A copy of the pending move, compared after the keys to show no button ran.
    const MoveValues values = session.moves;
    const auto dialog = make(kind);
    // In a QDialog a focused auto-default button becomes the default, and Enter presses the
    // default button; with both off no button answers Enter.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
      EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    if (auto* edit = qobject_cast<frmEdit*>(dialog.get())) edit->txtAdd->setText(QStringLiteral("付録"));
    if (auto* rename = qobject_cast<frmRename*>(dialog.get())) rename->txtNewName->setText(QStringLiteral("まとめ"));
    showActive(dialog.get());
    QList<QWidget*> focusable;
    // Every enabled widget that takes Tab focus gets the keys in turn, so a key handled by any one
    // control would show.
    for (QWidget* child : dialog->findChildren<QWidget*>())
      if (child->focusPolicy() & Qt::TabFocus && child->isEnabled()) focusable << child;
    ASSERT_FALSE(focusable.isEmpty());
    for (QWidget* target : focusable) {
      SCOPED_TRACE(target->objectName().toStdString());
      target->setFocus();
      // Return and Enter are the main and keypad keys; Escape would reject, and so close, a
      // QDialog through its default key handling.
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(target, key);
      EXPECT_TRUE(dialog->isVisible());
    }
    // Escape is sent to the dialog itself too, where QDialog's own handling would reject it.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prompts.log, QStringList());
    EXPECT_EQ(outline.texts(), (QStringList{"序論", "…結論"}));
    // The pending move and its source are unchanged, so neither Move nor Cancel ran.
    EXPECT_EQ(session.moves.PendingMove, values.PendingMove);
    EXPECT_EQ(session.moves.SourceEntry, values.SourceEntry);
    // Clears the move or rename started for this kind before the next one begins.
    session.moves.reset();
  }
  // The folder is unchanged over all three dialogs: no key saved, renamed or deleted a section
  // file.
  EXPECT_EQ(folder(), before);
}

// The arrows of each level box, for the move dialog while its box is
// disabled. Only a click of the left button steps.
TEST_F(OutlineDialogs, LevelArrowsStepTheirBox) {
  // A number steps by one and down stops at 0, two digits work both ways (9 to 10, 10 to 9), and
  // text that is no number, or nothing, is left as it is.
  const struct {
    const char* what;
    QString before;
    const char* arrow;
    Qt::MouseButton button;
    QString after;
  } cases[] = {
      {"down from 0 stays", "0", "lblDOWN", Qt::LeftButton, "0"},
      {"up from 0", "0", "lblUP", Qt::LeftButton, "1"},
      {"down from 7", "7", "lblDOWN", Qt::LeftButton, "6"},
      {"up from 9", "9", "lblUP", Qt::LeftButton, "10"},
      {"down from 10", "10", "lblDOWN", Qt::LeftButton, "9"},
      {"up keeps a non-number", "abc", "lblUP", Qt::LeftButton, "abc"},
      {"down keeps a non-number", "abc", "lblDOWN", Qt::LeftButton, "abc"},
      {"up keeps an empty box", "", "lblUP", Qt::LeftButton, ""},
      {"right button", "3", "lblUP", Qt::RightButton, "3"},
  };
  const struct {
    Kind kind;
    const char* box;
    bool enabled;
  } boxes[] = {{Kind::Edit, "txtKaiso", true}, {Kind::Move, "txtMove", false}, {Kind::Rename, "txtMove", true}};
  for (const auto& b : boxes) {
    const auto dialog = make(b.kind);
    showActive(dialog.get());
    auto* box = qobject_cast<QLineEdit*>(control(dialog.get(), b.box));
    ASSERT_NE(box, nullptr);
    // Checked before the cases and again at the end, to show the arrows never enable or disable
    // the box.
    EXPECT_EQ(box->isEnabled(), b.enabled);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(nameOf(b.kind)) + ": " + c.what);
      box->setText(c.before);
      QTest::mouseClick(control(dialog.get(), c.arrow), c.button);
      EXPECT_EQ(box->text(), c.after);
    }
    // A press dragged off the arrow before its release is no click.
    box->setText("0");
    QWidget* up = control(dialog.get(), "lblUP");
    QTest::mousePress(up, Qt::LeftButton);
    // Released at (-5,-5), outside the arrow's rectangle: a step needs the release inside the
    // arrow, not only the press.
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(box->text(), "0");
    EXPECT_EQ(box->isEnabled(), b.enabled);
  }
}

// The level and name make the entry text with one mark per level, so level 1 and 背景 give …背景,
// inserted after the selection or at the end with none; 序論 at level 1 is …序論, already in use.
TEST_F(EditDialog, AddInsertsTheEntryOrStaysOpenWithTheMessage) {
  const struct {
    const char* what;
    QStringList outline;
    int selected;
    QString level;
    QString name;
    bool closes;
    QStringList after;     // the outline afterwards
    QString message;       // shown, or empty
    QString nameBoxAfter;  // when the dialog stays open
  } cases[] = {
      {"after the selected entry", {"序論", "方法"}, 0, "1", "背景", true, {"序論", "…背景", "方法"}, {}, {}},
      {"at the end with none selected", {"序論", "方法"}, -1, "0", "要旨", true, {"序論", "方法", "要旨"}, {}, {}},
      {"at the end after the last entry", {"序論", "方法"}, 1, "0", "付録", true, {"序論", "方法", "付録"}, {}, {}},
      {"an empty name", {"序論"}, 0, "0", "", false, {"序論"}, OutlineTexts::kNameMissing, ""},
      {"a name in use empties the name box", {"…序論"}, 0, "1", "序論", false, {"…序論"}, OutlineTexts::kUsedOnAdd, ""},
      {"a level that is no number keeps the name",
       {"序論"},
       0,
       "x",
       "背景",
       false,
       {"序論"},
       OutlineTexts::kBadLevel,
       "背景"},
      {"a name with characters that cannot be saved names them all and adds nothing",
       {"序論"},
       0,
       "0",
       "é😀é",
       false,
       {"序論"},
       "項目名に保存できない文字が含まれています：「é」(U+00E9)、「😀」(U+1F600)\n別の文字に置き換えてください。",
       "é😀é"},
  };
  // Each case rebuilds the outline and its files from nothing and clears the log, so no case sees
  // another's entries or messages.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    outline.removeAll();
    document(c.outline, c.selected);
    prompts.log.clear();
    // Set so the checks below can show that an add never replaces what is being edited.
    editor.value = QStringLiteral("編集中");
    const QString before = folder();

    frmEdit dialog(edits);
    showActive(&dialog);
    // The name comes through the input method, as Japanese text does; the level box is set
    // directly.
    type(dialog.txtAdd, c.name);
    dialog.txtKaiso->setText(c.level);
    click(dialog.cmdAdd);

    EXPECT_EQ(dialog.isVisible(), !c.closes);
    EXPECT_EQ(outline.texts(), c.after);
    // A message is logged as inform: and its text; a closing add must log nothing.
    EXPECT_EQ(prompts.log, c.message.isEmpty() ? QStringList() : QStringList{"inform: " + c.message});
    // The add neither selects the new entry nor touches the editor.
    EXPECT_EQ(outline.selectedText(), c.selected >= 0 ? c.outline.at(c.selected) : QString());
    EXPECT_EQ(editor.value, QStringLiteral("編集中"));
    EXPECT_FALSE(dialog.renameStart());
    if (c.closes) {
      // The entry text the add made, rebuilt from the level and name; its section file must now
      // exist and be empty.
      const QString added = BuildEntryText(c.level.toInt(), c.name);
      EXPECT_EQ(section(added), QString()) << "the new entry's empty section file";
    } else {
      // A refused add writes nothing; the name box is emptied only for a name in use, and the
      // level box keeps what was typed.
      EXPECT_EQ(folder(), before);
      EXPECT_EQ(dialog.txtAdd->text(), c.nameBoxAfter);
      EXPECT_EQ(dialog.txtKaiso->text(), c.level);
    }
    // The files of both the starting and the resulting outline are removed, so the next case's
    // snapshot holds only its own files.
    for (const QString& entry : c.outline) QFile::remove(entry);
    for (const QString& entry : c.after) QFile::remove(entry);
  }
}

// Either answer closes the dialog; only yes removes the entry and its file and empties the editor.
TEST_F(EditDialog, DeleteAsksAndClosesOnEitherAnswer) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    outline.removeAll();
    document({"序論", "方法", "結論"}, 1);
    prompts.log.clear();
    // 方法 is the section in the editor, so a yes must also empty the editor while a no keeps the
    // unsaved text.
    session.CurrentSection = QStringLiteral("方法");
    editor.value = QStringLiteral("方法の書きかけ");
    // The answer is queued before the click that asks the question.
    yes ? prompts.yes() : prompts.no();

    frmEdit dialog(edits);
    showActive(&dialog);
    click(dialog.cmdDel);

    EXPECT_FALSE(dialog.isVisible());
    // A single question: the delete question for 方法, a line break, and the text on the file.
    EXPECT_EQ(prompts.log,
              QStringList{"ask: " + OutlineTexts::kDeleteQuestion.arg("方法") + "\n" + OutlineTexts::kDeleteKeepsFile});
    if (yes) {
      EXPECT_EQ(outline.texts(), (QStringList{"序論", "結論"}));
      EXPECT_EQ(section("方法"), "(none)");
      EXPECT_EQ(editor.value, QString());
    } else {
      EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法", "結論"}));
      EXPECT_EQ(section("方法"), "方法の本文");
      EXPECT_EQ(editor.value, "方法の書きかけ");
    }
    // The neighbouring sections keep their files in both cases.
    EXPECT_EQ(section("序論"), "序論の本文");
    EXPECT_EQ(section("結論"), "結論の本文");
  }
}

// A delete refused for an entry text with damaged bytes keeps the dialog open
// on the entry, whose rename the message points to.
TEST_F(EditDialog, ARefusedDeleteStaysOpenForTheRename) {
  // Two lone surrogates after the name make an entry text the delete refuses.
  const QString damaged = QStringLiteral("第1章") + QChar(0xDCEB) + QChar(0xDC81);
  document({"序論"}, -1);
  // Put straight into the outline with no section file, so the folder holds only 序論's file.
  outline.insert(1, damaged);
  outline.select(1);
  const QString before = folder();

  frmEdit dialog(edits);
  showActive(&dialog);
  click(dialog.cmdDel);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompts.log, QStringList{"inform: " + OutlineTexts::kDamagedOnDelete});
  // The rename button still works after the refusal; it closes and carries the damaged text
  // unchanged as the old name.
  click(dialog.cmdRENAME);
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_TRUE(dialog.renameStart().has_value());
  EXPECT_EQ(dialog.renameStart()->oldName, damaged);
  EXPECT_EQ(outline.texts(), (QStringList{"序論", damaged}));
  EXPECT_EQ(folder(), before);
}

// Starting a move or a rename records the selected entry and closes; with
// nothing selected the message leaves the dialog open and records nothing.
TEST_F(EditDialog, MoveAndRenameStartOnTheSelectedEntry) {
  const struct {
    const char* what;
    const char* button;
    int selected;
    bool closes;
    int pendingMove;
    QString sourceEntry;
    int sourceIndex;
    std::optional<OutlineEdits::RenameStart> rename;
  } cases[] = {
      {"move", "cmdMove", 1, true, 1, "…結論", 1, std::nullopt},
      {"rename", "cmdRENAME", 1, true, 0, "…結論", 1, OutlineEdits::RenameStart{"結論", 1}},
      {"rename of level marks only", "cmdRENAME", 2, true, 0, "……", 2, OutlineEdits::RenameStart{"", 2}},
      {"move with none selected", "cmdMove", -1, false, 0, "", 0, std::nullopt},
      {"rename with none selected", "cmdRENAME", -1, false, 0, "", 0, std::nullopt},
  };
  // Entries at levels 0, 1 and 2, the last made of marks only, so its rename starts with an empty
  // old name at level 2; a move sets PendingMove to 1, a rename leaves it 0 but still records the
  // source.
  document({"序論", "…結論", "……"}, -1);
  const QString before = folder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset each case, so a source left by the previous case cannot pass for this one's.
    session.moves.reset();
    prompts.log.clear();
    outline.select(c.selected);

    frmEdit dialog(edits);
    showActive(&dialog);
    click(control(&dialog, c.button));

    EXPECT_EQ(dialog.isVisible(), !c.closes);
    EXPECT_EQ(prompts.log, c.closes ? QStringList() : QStringList{"inform: " + OutlineTexts::kSelectFirst});
    EXPECT_EQ(session.moves.PendingMove, c.pendingMove);
    EXPECT_EQ(session.moves.SourceEntry, c.sourceEntry);
    EXPECT_EQ(session.moves.SourceIndex, c.sourceIndex);
    ASSERT_EQ(dialog.renameStart().has_value(), c.rename.has_value());
    if (c.rename) {
      EXPECT_EQ(dialog.renameStart()->oldName, c.rename->oldName);
      EXPECT_EQ(dialog.renameStart()->level, c.rename->level);
    }
  }
  // Starting a move or a rename changes neither the outline nor the folder.
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "…結論", "……"}));
  EXPECT_EQ(folder(), before);
}

TEST_F(EditDialog, CancelAndCloseBoxCloseAndChangeNothing) {
  document({"序論", "方法"}, 0);
  editor.value = QStringLiteral("編集中");
  const QString before = folder();
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "cmdCancel");
    frmEdit dialog(edits);
    showActive(&dialog);
    type(dialog.txtAdd, QStringLiteral("背景"));
    // close() sends the dialog the same close event as the title bar's close box.
    closeBox ? (void)dialog.close() : click(dialog.cmdCancel);
    EXPECT_FALSE(dialog.isVisible());
    // Neither way starts a rename.
    EXPECT_FALSE(dialog.renameStart());
  }
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法"}));
  // The selection stays on 序論, and the pending move stays empty.
  EXPECT_EQ(outline.selectedIndex(), 0);
  EXPECT_EQ(editor.value, QStringLiteral("編集中"));
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(session.moves.SourceEntry, QString());
  EXPECT_EQ(prompts.log, QStringList());
  EXPECT_EQ(folder(), before);
}

// A new entry starts at the selected entry's level; the user's own level
// stays until the dialog closes.
TEST_F(EditDialog, LevelBoxStartsAtTheSelectedEntrysLevel) {
  // The box starts at the selected entry's number of level marks: 0 with none selected, 2 for the
  // marks-only …….
  document({"序論", "…背景", "……詳細", "……"}, -1);
  const struct {
    int selected;
    QString level;
  } cases[] = {{-1, "0"}, {0, "0"}, {1, "1"}, {2, "2"}, {3, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    outline.select(c.selected);
    frmEdit dialog(edits);
    EXPECT_EQ(dialog.txtKaiso->text(), c.level);
    showActive(&dialog);
    // One step up, then a new selection while the dialog is open: the box keeps the stepped value
    // and is not refreshed from the outline.
    click(dialog.lblUP);
    outline.select(0);
    EXPECT_EQ(dialog.txtKaiso->text(), QString::number(c.level.toInt() + 1));
  }
}

// The opener shows the edit dialog modally; a rename started there opens the
// rename dialog with the entry's name and level, after the edit dialog has
// gone.
TEST_F(EditDialog, OpenerFollowsARenameWithTheRenameDialog) {
  document({"序論", "…結論"}, 1);
  // Becomes null once the edit dialog is deleted, which the second callback checks.
  QPointer<QWidget> editWindow;
  const int shown = answerModals([&] { openEditDialog(edits); },
                                 {[&](QWidget* modal) {
                                    auto* edit = qobject_cast<frmEdit*>(modal);
                                    ASSERT_NE(edit, nullptr);
                                    editWindow = edit;
                                    ASSERT_TRUE(QTest::qWaitForWindowActive(edit));
                                    // The edit dialog opens with focus on cmdCancel, the first
                                    // control of its Tab chain.
                                    EXPECT_EQ(QApplication::focusWidget(), edit->cmdCancel);
                                    click(edit->cmdRENAME);
                                  },
                                  [&](QWidget* modal) {
                                    auto* rename = qobject_cast<frmRename*>(modal);
                                    ASSERT_NE(rename, nullptr);
                                    ASSERT_TRUE(QTest::qWaitForWindowActive(rename));
                                    EXPECT_TRUE(editWindow.isNull()) << "the edit dialog still exists";
                                    EXPECT_EQ(rename->txtXName->text(), "結論");
                                    EXPECT_EQ(rename->txtMove->text(), "1");
                                    EXPECT_EQ(rename->txtNewName->text(), QString());
                                    EXPECT_EQ(QApplication::focusWidget(), rename->txtNewName);
                                    type(rename->txtNewName, QStringLiteral("まとめ"));
                                    click(rename->cmdExe);
                                  }});
  // Two modals: the edit dialog, then the rename dialog it led to.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "…まとめ"}));
  // The section file follows the rename: …まとめ holds the text written for …結論, whose file is gone.
  EXPECT_EQ(section("…まとめ"), "…結論の本文");
  EXPECT_EQ(section("…結論"), "(none)");
  // A completed rename clears the recorded source.
  EXPECT_EQ(session.moves.SourceEntry, QString());
  EXPECT_EQ(prompts.log, QStringList());
}

// Cancel and Move each close the edit dialog with no second modal.
TEST_F(EditDialog, OpenerShowsNothingMoreAfterOtherButtons) {
  document({"序論", "方法"}, 0);
  for (const char* button : {"cmdCancel", "cmdMove"}) {
    SCOPED_TRACE(button);
    session.moves.reset();
    const int shown = answerModals([&] { openEditDialog(edits); }, {[&](QWidget* modal) {
                                     ASSERT_NE(qobject_cast<frmEdit*>(modal), nullptr);
                                     click(control(modal, button));
                                   }});
    EXPECT_EQ(shown, 1);
  }
  // Checked after the loop, so it reflects the cmdMove pass, which leaves the move pending for the
  // outline window to finish.
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法"}));
}

// Each dialog opens right beside the outline window, where the list it works
// on stays in view; with no room there, or no outline window shown, it is
// centred on the screen.
TEST_F(EditDialog, OpenersPutTheDialogsBesideTheOutlineWindow) {
  document({"序論", "方法"}, 1);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget outlineWindow;
  outlineWindow.resize(200, 300);
  enum class Where { Left, Right, Centre };
  // Left means the dialog's outer frame ends one pixel before the outline window with the tops
  // aligned, Right that it starts one pixel after; QRect::right() is left plus width minus one,
  // hence the +1.
  const auto where = [&](QWidget* dialog) {
    // Pending events are handled first, so the frame geometry reflects where the dialog was put.
    QCoreApplication::processEvents();
    const QRect outer = dialog->frameGeometry();
    const QRect anchor = outlineWindow.frameGeometry();
    if (outer.right() + 1 == anchor.left() && outer.top() == anchor.top()) return Where::Left;
    if (outer.left() == anchor.right() + 1 && outer.top() == anchor.top()) return Where::Right;
    // Centred as CentreOnScreen centres: on the whole primary screen.
    const QRect whole = QGuiApplication::primaryScreen()->geometry();
    // The expected corner is worked out as CentreOnScreen does, from twips of the whole screen and
    // of the dialog's outer size, then added to the screen's top-left.
    const WindowPlace centred = centredWindowPlace(QSizeF(pixelsToTwips(whole.width()), pixelsToTwips(whole.height())),
                                                   QSizeF(pixelsToTwips(outer.width()), pixelsToTwips(outer.height())));
    EXPECT_EQ(text(outer.topLeft()), text(whole.topLeft() + centred.pixels));
    return Where::Centre;
  };
  // 300 pixels left of the outline window leave room for each dialog, whose inner widths are at
  // most 197; at the screen's left edge only the right side has room.
  const struct {
    const char* what;
    int left;  // of the outline window, or -1: not shown
    Where expected;
  } cases[] = {
      {"room on the left", screen.left() + 300, Where::Left},
      {"room on the right only", screen.left(), Where::Right},
      {"no outline window shown", -1, Where::Centre},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Hidden at the start of each case, so the centred case runs with no outline window shown.
    outlineWindow.hide();
    if (c.left >= 0) {
      outlineWindow.move(c.left, screen.top() + 50);
      outlineWindow.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&outlineWindow));
    }
    // Clears the move started by the previous case.
    session.moves.reset();
    std::vector<Where> seen;
    const auto note = [&](QWidget* modal) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
      seen.push_back(where(modal));
    };
    // The edit dialog and the rename dialog it leads to are both placed, then the move dialog
    // below, so seen must hold three equal places.
    answerModals([&] { openEditDialog(edits, &outlineWindow); }, {[&](QWidget* modal) {
                                                                    note(modal);
                                                                    click(control(modal, "cmdRENAME"));
                                                                  },
                                                                  [&](QWidget* modal) {
                                                                    note(modal);
                                                                    click(control(modal, "cmdCancel"));
                                                                  }});
    // The move dialog needs a started move, here on the selected 方法.
    ASSERT_TRUE(edits.StartMove());
    answerModals([&] { openMoveDialog(edits, &outlineWindow); }, {[&](QWidget* modal) {
                   note(modal);
                   click(control(modal, "cmdCancel"));
                 }});
    EXPECT_EQ(seen, std::vector<Where>(3, c.expected));
  }
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法"}));
}

// The pending move of 方法 onto 結果, as the outline window leaves it when the
// move dialog opens.
class MoveDialogFixture : public DialogFixture {
protected:
  // StartMove takes the selected 方法 as the source; selecting 結果 afterwards gives the move dialog
  // its target.
  void SetUp() override {
    DialogFixture::SetUp();
    document({"序論", "方法", "結果"}, 1);
    ASSERT_TRUE(edits.StartMove());
    outline.select(2);
  }
};

using MoveDialogPending = MoveDialogFixture;

TEST_F(MoveDialogPending, OptionsEnableTheLevelBoxExactlyForAnotherLevel) {
  frmMove dialog(edits);
  EXPECT_TRUE(dialog.Option1[0]->isChecked());
  EXPECT_FALSE(dialog.Option1[1]->isChecked());
  // The level box starts at 0 and disabled, because within the level is checked.
  EXPECT_EQ(dialog.txtMove->text(), "0");
  EXPECT_FALSE(dialog.txtMove->isEnabled());
  showActive(&dialog);
  EXPECT_EQ(QApplication::focusWidget(), dialog.Option1[0]);

  const struct {
    const char* what;
    std::function<void()> act;
    bool otherLevel;
  } steps[] = {
      {"click the second", [&] { click(dialog.Option1[1]); }, true},
      {"click it again", [&] { click(dialog.Option1[1]); }, true},
      {"click the first", [&] { click(dialog.Option1[0]); }, false},
      {"arrow key down", [&] { QTest::keyClick(dialog.Option1[0], Qt::Key_Down); }, true},
      {"arrow key up", [&] { QTest::keyClick(dialog.Option1[1], Qt::Key_Up); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(dialog.Option1[1]->isChecked(), step.otherLevel);
    EXPECT_EQ(dialog.Option1[0]->isChecked(), !step.otherLevel);
    EXPECT_EQ(dialog.txtMove->isEnabled(), step.otherLevel);
  }
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(prompts.log, QStringList());
}

// A refused move leaves the dialog open with the user's choice, and the move
// still pending; the next try goes through and closes it.
TEST_F(MoveDialogPending, RefusedMoveKeepsTheDialogAndItsChoice) {
  // Another level at 0 gives 方法 again, a text the outline already has, so the first try is
  // refused.
  frmMove dialog(edits);
  showActive(&dialog);
  click(dialog.Option1[1]);
  click(dialog.lblUP);
  click(dialog.lblDOWN);  // back at 0: the entry's own level
  click(dialog.cmdMove);

  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompts.log, QStringList{"inform: " + OutlineTexts::kUsedOnMove});
  EXPECT_TRUE(dialog.Option1[1]->isChecked());
  EXPECT_TRUE(dialog.txtMove->isEnabled());
  EXPECT_EQ(dialog.txtMove->text(), "0");
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法", "結果"}));
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(session.moves.SourceEntry, "方法");

  prompts.log.clear();
  // Level 1 gives …方法, not in use, placed after the target 結果; its section file is renamed with
  // it.
  click(dialog.lblUP);
  click(dialog.cmdMove);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(prompts.log, QStringList());
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結果", "…方法"}));
  EXPECT_EQ(section("…方法"), "方法の本文");
  EXPECT_EQ(section("方法"), "(none)");
  EXPECT_EQ(session.moves.PendingMove, 0);
}

TEST_F(MoveDialogPending, WithinTheLevelIgnoresTheLevelBox) {
  frmMove dialog(edits);
  showActive(&dialog);
  click(dialog.lblUP);  // the disabled box says 1, but the move keeps the level
  EXPECT_EQ(dialog.txtMove->text(), "1");
  click(dialog.cmdMove);
  EXPECT_FALSE(dialog.isVisible());
  // Within the level the entry moves after 結果 at its own level 0, so its file keeps its name.
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結果", "方法"}));
  EXPECT_EQ(section("方法"), "方法の本文");
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(prompts.log, QStringList());
}

// cmdCancel ends the move; the close box only closes, and the move stays
// pending for the next click on the outline.
TEST_F(MoveDialogPending, CancelEndsTheMoveAndTheCloseBoxKeepsItPending) {
  const QString before = folder();
  editor.value = QStringLiteral("編集中");
  // Close box first: it leaves the move pending, so the cancel pass that follows still has a move
  // to end.
  for (const bool closeBox : {true, false}) {
    SCOPED_TRACE(closeBox ? "close box" : "cmdCancel");
    frmMove dialog(edits);
    showActive(&dialog);
    click(dialog.Option1[1]);
    click(dialog.lblUP);
    closeBox ? (void)dialog.close() : click(dialog.cmdCancel);

    EXPECT_FALSE(dialog.isVisible());
    // Only cmdCancel clears the move and its recorded source.
    EXPECT_EQ(session.moves.PendingMove, closeBox ? 1 : 0);
    EXPECT_EQ(session.moves.SourceEntry, closeBox ? "方法" : "");
    EXPECT_EQ(session.moves.SourceIndex, closeBox ? 1 : 0);
  }
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "方法", "結果"}));
  EXPECT_EQ(editor.value, QStringLiteral("編集中"));
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(prompts.log, QStringList());
}

TEST_F(MoveDialogPending, OpenerShowsAFreshDialogEachTime) {
  // Closed with the close box after choosing another level; the next one
  // starts within the level at "0" again.
  int shown = answerModals([&] { openMoveDialog(edits); }, {[&](QWidget* modal) {
                             auto* move = qobject_cast<frmMove*>(modal);
                             ASSERT_NE(move, nullptr);
                             click(move->Option1[1]);
                             click(move->lblUP);
                             move->close();
                           }});
  // The close box leaves the move pending, so the second opening still has one.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(session.moves.PendingMove, 1);

  // The moved entry takes the target's place: with 序論 at index 0 方法 becomes first, where a target
  // of 結果 at index 2 put it last.
  outline.select(0);
  shown = answerModals([&] { openMoveDialog(edits); }, {[&](QWidget* modal) {
                         auto* move = qobject_cast<frmMove*>(modal);
                         ASSERT_NE(move, nullptr);
                         ASSERT_TRUE(QTest::qWaitForWindowActive(move));
                         EXPECT_TRUE(move->Option1[0]->isChecked());
                         EXPECT_EQ(move->txtMove->text(), "0");
                         // A fresh dialog, not the previous choice of another level and 1.
                         EXPECT_FALSE(move->txtMove->isEnabled());
                         EXPECT_EQ(QApplication::focusWidget(), move->Option1[0]);
                         click(move->cmdMove);
                       }});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(outline.texts(), (QStringList{"方法", "序論", "結果"}));
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(prompts.log, QStringList());
}

// The rename of …結論, started as the edit dialog starts it.
class RenameDialogFixture : public DialogFixture {
protected:
  // Set in SetUp and again after each completed rename, since a completed rename clears the
  // session's source.
  std::optional<OutlineEdits::RenameStart> start;

  void SetUp() override {
    DialogFixture::SetUp();
    document({"序論", "…結論", "…方法"}, 1);
    start = edits.StartRename();
    ASSERT_TRUE(start);
  }
};

using RenameDialogStarted = RenameDialogFixture;

TEST_F(RenameDialogStarted, ShowsTheOldNameAndLevel) {
  frmRename dialog(edits, *start);
  EXPECT_EQ(dialog.txtXName->text(), "結論");
  EXPECT_EQ(dialog.txtMove->text(), "1");
  EXPECT_EQ(dialog.txtNewName->text(), QString());
  showActive(&dialog);
  // Focus opens on the new name box, the first control of the rename dialog's Tab chain.
  EXPECT_EQ(QApplication::focusWidget(), dialog.txtNewName);
  // The old name cannot be typed over.
  dialog.txtXName->setFocus();
  // Keys typed directly and text committed by the input method both leave the read-only box as it
  // was.
  QTest::keyClicks(dialog.txtXName, "abc");
  type(dialog.txtXName, QStringLiteral("まとめ"));
  EXPECT_EQ(dialog.txtXName->text(), "結論");

  // A start made by hand with an empty name and level 3, as a marks-only entry gives.
  frmRename marksOnly(edits, {QString(), 3});
  EXPECT_EQ(marksOnly.txtXName->text(), QString());
  EXPECT_EQ(marksOnly.txtMove->text(), "3");

  // Bytes of a foreign outline line that are not code page 932 show as U+FFFD.
  frmRename damaged(edits, {QStringLiteral("第1章") + QChar(0xDCEB) + QChar(0xDC81), 0});
  EXPECT_EQ(damaged.txtXName->text(), QStringLiteral("第1章\uFFFD\uFFFD"));
}

// A name is refused when the entry text it makes already exists, the renamed entry's own included:
// 結論 at level 1 is …結論 and refused, while at level 2 it is ……結論 and accepted.
TEST_F(RenameDialogStarted, ExecuteRenamesOrStaysOpenWithTheMessage) {
  const struct {
    const char* what;
    QString newName;
    int upClicks;  // from level 1
    bool closes;
    QString message;
    QStringList after;
  } cases[] = {
      {"no new name", "", 0, false, OutlineTexts::kNewNameMissing, {"序論", "…結論", "…方法"}},
      {"a name in use at that level", "方法", 0, false, OutlineTexts::kUsedOnRename, {"序論", "…結論", "…方法"}},
      {"its own text", "結論", 0, false, OutlineTexts::kUsedOnRename, {"序論", "…結論", "…方法"}},
      {"the same name one level deeper", "結論", 1, true, {}, {"序論", "……結論", "…方法"}},
      {"a new name", "まとめ", 0, true, {}, {"序論", "…まとめ", "…方法"}},
      {"characters that cannot be saved",
       "まとめ😀é",
       0,
       false,
       "項目名に保存できない文字が含まれています：「😀」(U+1F600)、「é」(U+00E9)\n別の文字に置き換えてください。",
       {"序論", "…結論", "…方法"}},
  };
  const QString before = folder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.log.clear();
    frmRename dialog(edits, *start);
    showActive(&dialog);
    type(dialog.txtNewName, c.newName);
    // Each up click adds one level to the starting 1.
    for (int i = 0; i < c.upClicks; ++i) click(dialog.lblUP);
    click(dialog.cmdExe);

    EXPECT_EQ(dialog.isVisible(), !c.closes);
    EXPECT_EQ(prompts.log, c.message.isEmpty() ? QStringList() : QStringList{"inform: " + c.message});
    EXPECT_EQ(outline.texts(), c.after);
    if (c.closes) {
      // The second entry is the new entry text, whose file must hold the old section's text.
      EXPECT_EQ(section(c.after.at(1)), "…結論の本文");
      EXPECT_EQ(section("…結論"), "(none)");
      EXPECT_EQ(session.moves.SourceEntry, QString());
      // Undo by hand for the next case.
      outline.remove(1);
      outline.insert(1, "…結論");
      outline.select(1);
      // The file is renamed back too, so the folder again matches the snapshot taken before the
      // loop.
      ASSERT_TRUE(QFile::rename(c.after.at(1), "…結論"));
      // A new start is needed, since the completed rename cleared the session's source.
      start = edits.StartRename();
    } else {
      // A refused rename keeps the typed name, the stepped level and the recorded source.
      EXPECT_EQ(dialog.txtNewName->text(), c.newName);
      EXPECT_EQ(dialog.txtMove->text(), QString::number(1 + c.upClicks));
      EXPECT_EQ(session.moves.SourceEntry, "…結論");
    }
    // Checked for every case: closing cases were undone above, refused ones wrote nothing.
    EXPECT_EQ(folder(), before);
  }
}

// Close box first, as with the move: the recorded source survives it, so the cancel pass still has
// one to forget.
TEST_F(RenameDialogStarted, CancelForgetsTheEntryAndTheCloseBoxKeepsIt) {
  editor.value = QStringLiteral("編集中");
  const QString before = folder();
  for (const bool closeBox : {true, false}) {
    SCOPED_TRACE(closeBox ? "close box" : "cmdCancel");
    frmRename dialog(edits, *start);
    showActive(&dialog);
    type(dialog.txtNewName, QStringLiteral("まとめ"));
    closeBox ? (void)dialog.close() : click(dialog.cmdCancel);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(session.moves.SourceEntry, closeBox ? "…結論" : "");
    EXPECT_EQ(session.moves.SourceIndex, closeBox ? 1 : 0);
  }
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "…結論", "…方法"}));
  EXPECT_EQ(editor.value, QStringLiteral("編集中"));
  // Neither way starts a move.
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(prompts.log, QStringList());
}

}  // namespace
