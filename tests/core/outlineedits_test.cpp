/*
 * Tests the outline edits (add, delete, move, rename, drag, restoring deleted sections, and undo
 * and redo of each) against an in-memory outline and editor, scripted prompts and real section
 * files in a temporary folder. The Edits fixture wires MemoryOutline, MemoryEditor and
 * ScriptedPrompts through CommonDialog and DocumentSession into OutlineEdits, and makes the
 * document folder the working directory for the length of each test. Most edits need a selection
 * first, and moves and renames come in two calls: StartMove then ConfirmMove, or StartRename then
 * ExecuteRename. The Undo fixture collects each step that OutlineEdits hands to onStep and replays
 * the last one, comparing the outline and the folder before and after.
 */
#include "outlineedits.h"
#include "deletedsections.h"
#include "documentsession.h"
#include "editor.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "outlinesteps.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A document "doc.cne" in a folder of its own, which is the working
// directory, with its outline file on disk checked after every edit.
class Edits : public ::testing::Test {
protected:
  // Holds the document folder and the deleted-section store, and is removed with the fixture.
  QTemporaryDir root;
  // previousDir is saved in SetUp so that TearDown can restore the working directory.
  QString previousDir, doc;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  // Members are built in declaration order, so cd must come after prompts, session after cd, and
  // edits last: each takes references to the members declared before it.
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  OutlineEdits edits{outline, editor, prompts, session};

  void SetUp() override {
    previousDir = QDir::currentPath();
    QDir(root.path()).mkpath("doc");
    doc = root.filePath("doc");
    // Section files are written and read by bare entry text, yet the tests look for them under
    // doc, so the working directory has to be the document folder.
    QDir::setCurrent(doc);
    // The outline file that every edit rewrites and that onDisk reads back.
    cd.FileName = doc + "/doc.cne";
    // The store lies beside the document folder, not inside it.
    edits.deletedRoot = root.filePath("deleted");
  }
  void TearDown() override {
    // Restoring the directory first means the process does not stay inside a folder that
    // QTemporaryDir is about to remove.
    QDir::setCurrent(previousDir);
    // A scripted answer that no question used means a test expected a prompt that never came; the
    // log is printed to show what was asked.
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  // Appends each entry at the end and gives it a section whose text is the entry plus "の本文". Later
  // checks such as section("INTRO") == "Introの本文" rely on this text.
  void start(const QStringList& entries) {
    for (const QString& e : entries) {
      outline.insert(outline.count(), e);
      WriteSectionFile(e, e + "の本文");
    }
  }
  // Reads the outline file into a fresh outline, so comparing it with outline.texts() shows
  // whether the edit rewrote the file.
  QStringList onDisk() {
    MemoryOutline read;
    EXPECT_TRUE(ReadOutlineFile(cd.FileName, read).ok());
    return read.texts();
  }
  // Returns only the record's text, so any bytes behind the record are not part of it;
  // readFileBytes is used where those bytes matter.
  QString section(const QString& entry) {
    SectionRecord r;
    ReadSectionFile(entry, r);
    return r.text;
  }
  // Runs a two-step move: select the source, start the move, select the target, then confirm. Only
  // the confirm result is returned, and a refused start is reported as a failure.
  bool move(int from, int onto, bool otherLevel = false, const QString& level = "0") {
    outline.select(from);
    EXPECT_TRUE(edits.StartMove());
    outline.select(onto);
    return edits.ConfirmMove(otherLevel, level);
  }
};

// Arrows add or take one from a level after trimming blanks (" 3 " gives "4"), and down stops at
// 0. Any text that is not a non-negative ASCII integer comes back unchanged and does not parse,
// full-width digits included.
TEST(LevelBox, ArrowsAndParsing) {
  struct Case {
    QString box, up, down;
    bool valid;
  } cases[] = {
      {"0", "1", "0", true},        {"1", "2", "0", true},        {"12", "13", "11", true},
      {" 3 ", "4", "2", true},      {"", "", "", false},          {"-1", "-1", "-1", false},
      {"1.5", "1.5", "1.5", false}, {"abc", "abc", "abc", false}, {"２", "２", "２", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelUp(c.box), c.up) << c.box.toStdString();
    EXPECT_EQ(LevelDown(c.box), c.down) << c.box.toStdString();
    EXPECT_EQ(ParseLevel(c.box).has_value(), c.valid) << c.box.toStdString();
  }
}

TEST_F(Edits, AddPlacesAfterTheSelectionAndRefusesUsedOrUnfitNames) {
  start({"序論", "結論"});
  // The file of a new entry starts empty, as the size check below shows.
  EXPECT_TRUE(edits.AddEntry("1", "序論"));  // with nothing selected: at the end
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結論", "…序論"}));
  EXPECT_EQ(readFileBytes(doc + "/…序論").size(), 0);
  outline.select(1);
  // With 結論 selected the new level is 0, and with …序論 it is 1: the level follows the selected
  // entry's leading marks.
  EXPECT_EQ(edits.newEntryLevel(), 0);
  EXPECT_TRUE(edits.AddEntry("0", "付録"));  // after 結論 and the heading under it
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結論", "…序論", "付録"}));
  EXPECT_EQ(onDisk(), outline.texts());
  EXPECT_EQ(outline.selectedIndex(), 1);
  outline.select(2);
  EXPECT_EQ(edits.newEntryLevel(), 1);

  // AddEntry writes the flag on each call: true for a name already used, false for an empty name.
  bool clearName = false;
  EXPECT_FALSE(edits.AddEntry("1", "序論", &clearName));
  EXPECT_TRUE(clearName);
  EXPECT_FALSE(edits.AddEntry("0", "", &clearName));
  EXPECT_FALSE(clearName);
  EXPECT_FALSE(edits.AddEntry("x", "名前"));
  EXPECT_FALSE(edits.AddEntry("0", "a/b"));
  EXPECT_FALSE(edits.AddEntry("0", "DOC.CNE"));
  // Level 300 prefixes 300 marks to the name, which makes it longer than a file name may be.
  EXPECT_FALSE(edits.AddEntry("300", "深すぎ"));
  // Each refused call leaves exactly one message, in call order.
  EXPECT_EQ(prompts.log,
            (QStringList{
                "inform: すでに使われている項目名です。別の名前を設定してください。",
                "inform: 目次名を入力してください", "inform: 階層には 0 以上の整数を入力してください。",
                "inform: 項目名に使えない文字が含まれています：/\n項目名はファイル名になるため、\\ / : * ? \" < > | "
                "と制御文字は使えません。",
                "inform: "
                "「DOC.CNE」は目次ファイル、バックアップファイルまたはロックファイルの名前のため、項目名に使えません。",
                "inform: 項目名が長すぎます。ファイル名にできるのは 255 バイト（255 文字）までです。"}));
  EXPECT_EQ(outline.count(), 4);
  // The name with a slash made no file under a folder "a".
  EXPECT_FALSE(QFile::exists(doc + "/a"));
}

TEST_F(Edits, AddKeepsAnExistingFileAndUndoesWhenTheFileCannotBeMade) {
  WriteSectionFile("残っていた", "前の本文");
  // Adding over an existing file keeps its text; the file is not emptied.
  EXPECT_TRUE(edits.AddEntry("0", "残っていた"));
  EXPECT_EQ(section("残っていた"), "前の本文");
  // A folder of the same name keeps the section file from being made, so the inserted entry is
  // taken out again.
  QDir(doc).mkdir("フォルダ");
  EXPECT_FALSE(edits.AddEntry("0", "フォルダ"));
  EXPECT_EQ(outline.texts(), QStringList{"残っていた"});
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 「フォルダ」の本文ファイルを作成できなかったため"));
}

TEST_F(Edits, DeleteSavesOtherTextFirstAndSaysWhenNothingIsSelected) {
  start({"A", "B", "C"});
  outline.select(0);
  // Loads the selected section into the editor and makes it the current section.
  session.SwitchSection();
  editor.value = "Aの新しい本文";
  outline.select(1);  // the list shows B selected, the editor still holds A
  // Queues the answer to the confirmation question that DeleteSelected asks.
  prompts.yes();
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), (QStringList{"A", "C"}));
  EXPECT_FALSE(QFile::exists(doc + "/B"));
  EXPECT_EQ(section("A"), "Aの新しい本文");
  // After the delete the editor is empty and no section is current, even though the editor held A
  // and B was deleted.
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(onDisk(), outline.texts());

  // The text of the section being deleted is saved and kept with its file.
  outline.select(0);
  session.SwitchSection();
  editor.value = "最後の本文";
  prompts.yes();
  edits.DeleteSelected();
  EXPECT_FALSE(QFile::exists(doc + "/A"));
  // The store lists the newest deletion first: A here, B after it.
  const QList<DeletedSection> kept = edits.deletedSections().list();
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0].entryText, "A");
  // 0x0A: 10 bytes of text, and what the longer text before left behind.
  EXPECT_EQ(toHex(edits.deletedSections().bytes(kept[0].id).value_or("")),
            "0A 00 8D C5 8C E3 82 CC 96 7B 95 B6 7B 95 B6");

  prompts.log.clear();
  // With a no answer the outline keeps C, yet DeleteSelected still returns true. The same goes for
  // the call with nothing selected below: true means the request was handled.
  prompts.no();
  outline.select(0);
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), QStringList{"C"});
  outline.select(-1);
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(prompts.log,
            (QStringList{"ask: 見出し「C」を削除します。よろしいですか？\n" + OutlineTexts::kDeleteKeepsFile,
                         "inform: 削除する項目が選ばれていません。目次ウィンドーで項目を選んでください。"}));
  EXPECT_EQ(outline.texts(), QStringList{"C"});

  // A missing section file still lets the entry go.
  QFile::remove(doc + "/C");
  outline.select(0);
  prompts.yes();
  edits.DeleteSelected();
  EXPECT_EQ(outline.count(), 0);
  EXPECT_EQ(readFileBytes(cd.FileName).size(), 0);
}

// The moved entry ends at the target's index: moving down it goes after the target (0 onto 2 gives
// B C A D), moving up it goes before it (3 onto 1 gives A D B C), and onto itself nothing changes.
TEST_F(Edits, MoveWithinTheLevelFollowsThePositionRule) {
  const QStringList abcd{"A", "B", "C", "D"};
  struct Move {
    int from, onto;
    QStringList result;
  } moves[] = {{0, 2, {"B", "C", "A", "D"}}, {3, 1, {"A", "D", "B", "C"}}, {1, 1, {"A", "B", "C", "D"}}};
  for (const Move& m : moves) {
    // No section files are written here, so only the outline order and the outline file are
    // checked.
    outline.removeAll();
    for (const QString& e : abcd) outline.insert(outline.count(), e);
    editor.value.clear();
    EXPECT_TRUE(move(m.from, m.onto));
    EXPECT_EQ(outline.texts(), m.result);
    EXPECT_EQ(onDisk(), m.result);
    // A confirmed move clears the pending state.
    EXPECT_EQ(session.moves.PendingMove, 0);
    EXPECT_EQ(session.moves.SourceEntry, "");
  }
}

TEST_F(Edits, MoveToAnotherLevelCarriesTheSection) {
  start({"序論", "方法", "結果"});
  outline.select(1);
  session.SwitchSection();
  editor.value = "方法の最新の本文";
  // Moving to level 1 renames the entry to …方法, carries the editor's unsaved text into the new
  // file and removes the old one.
  EXPECT_TRUE(move(1, 2, true, "1"));
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結果", "…方法"}));
  EXPECT_EQ(section("…方法"), "方法の最新の本文");
  EXPECT_FALSE(QFile::exists(doc + "/方法"));
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(onDisk(), outline.texts());

  // Onto a longer existing file: it keeps its length.
  WriteSectionFile("……方法", QString(40, u'x'));
  // A move onto itself at level 2 writes over ……方法 in place without truncating it: the file keeps
  // the 42 bytes the longer record took.
  EXPECT_TRUE(move(2, 2, true, "2"));
  EXPECT_EQ(section("……方法"), "方法の最新の本文");
  EXPECT_EQ(readFileBytes(doc + "/……方法").size(), 42);
}

TEST_F(Edits, RefusedMovesKeepEverythingPending) {
  start({"……", "…節"});
  outline.select(0);
  edits.StartMove();
  outline.select(1);
  // Each refusal leaves the move pending, so the same target can be confirmed again with other
  // choices.
  EXPECT_FALSE(edits.ConfirmMove(true, "0"));  // marks only: the empty text
  EXPECT_FALSE(edits.ConfirmMove(true, "2"));  // its own level
  EXPECT_FALSE(edits.ConfirmMove(true, "x"));
  EXPECT_EQ(prompts.log, (QStringList{"inform: すでに使われている項目名です。別の階層を設定してください。",
                                      "inform: すでに使われている項目名です。別の階層を設定してください。",
                                      "inform: 階層には 0 以上の整数を入力してください。"}));
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(session.moves.SourceEntry, "……");
  EXPECT_EQ(outline.texts(), (QStringList{"……", "…節"}));
  // Within the level the level box is ignored, so "2" does not matter here.
  EXPECT_TRUE(edits.ConfirmMove(false, "2"));  // within the level after all
  EXPECT_EQ(outline.texts(), (QStringList{"…節", "……"}));

  // Nothing selected: neither a move nor a rename starts.
  prompts.log.clear();
  outline.select(-1);
  // Each refused start leaves one message, two in all.
  EXPECT_FALSE(edits.StartMove());
  EXPECT_FALSE(edits.StartRename().has_value());
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: 先に目次ウィンドーで項目を選んで"));
}

TEST_F(Edits, AFailedCopyUndoesTheMove) {
  start({"A", "B"});
  QFile::remove(doc + "/B");
  // The copy fails because B has no file. ConfirmMove still returns true, but the outline is put
  // back and the pending move is cleared.
  EXPECT_TRUE(move(1, 0, true, "1"));
  EXPECT_EQ(outline.texts(), (QStringList{"A", "B"}));
  EXPECT_FALSE(QFile::exists(doc + "/…B"));
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 「B」の本文を「…B」に移せなかったため、移動を取り消しました。"));
  EXPECT_EQ(session.moves.PendingMove, 0);
}

TEST_F(Edits, Rename) {
  start({"序論", "…方法", "…結論"});
  outline.select(1);
  // The old name comes back without its level marks, and the level as a number.
  const auto started = edits.StartRename();
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->oldName, "方法");
  EXPECT_EQ(started->level, 1);
  // The same name at the same level is refused, and so is an empty name.
  EXPECT_FALSE(edits.ExecuteRename("方法", "1"));
  EXPECT_FALSE(edits.ExecuteRename("", "1"));
  EXPECT_EQ(prompts.log, (QStringList{"inform: すでに使われている項目名です。別の名前か、別の階層を設定してください。",
                                      "inform: 新しい名前を入力してください"}));

  // Onto an existing longer file, which is emptied first.
  WriteSectionFile("……方法", QString(40, u'x'));
  EXPECT_TRUE(edits.ExecuteRename("方法", "2"));
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "……方法", "…結論"}));
  // The hex is the whole file: the record is rewritten and nothing of the longer file is left
  // after it.
  EXPECT_EQ(toHex(readFileBytes(doc + "/……方法")),
            "0C 00 81 63 95 FB 96 40 82 CC 96 7B 95 B6");  // "…方法の本文", nothing behind
  EXPECT_FALSE(QFile::exists(doc + "/…方法"));
  EXPECT_EQ(onDisk(), outline.texts());
  EXPECT_EQ(session.moves.SourceEntry, "");
}

TEST_F(Edits, RenameCarriesTheLatestTextAndKeepsOneFileUnderTwoNames) {
  start({"旧"});
  outline.select(0);
  session.SwitchSection();
  editor.value = "最新";
  ASSERT_TRUE(edits.StartRename().has_value());
  EXPECT_TRUE(edits.ExecuteRename("新", "0"));
  EXPECT_EQ(section("新"), "最新");
  EXPECT_FALSE(QFile::exists(doc + "/旧"));
  EXPECT_EQ(editor.value, "");

  // Two names of one file (as on a file system that ignores case): the text survives.
  ASSERT_EQ(::link(QFile::encodeName(doc + "/新").constData(), QFile::encodeName(doc + "/別名").constData()), 0);
  outline.select(0);
  ASSERT_TRUE(edits.StartRename().has_value());
  EXPECT_TRUE(edits.ExecuteRename("別名", "0"));
  EXPECT_EQ(section("別名"), "最新");
}

// An outline from elsewhere may list one entry text twice: both entries show
// one file, which only the last delete may take away.
TEST_F(Edits, AFileNamedByTwoEntriesOutlivesEditsOfOneOfThem) {
  const std::string latest = "07 00 41 82 CC 8D C5 90 56";  // "Aの最新", saved before the edit
  const struct {
    const char* what;
    std::function<bool()> edit;  // on the first of A, A, B
    QStringList after;
    QString carriedTo;  // the new name that takes the text
  } cases[] = {
      {"delete",
       [&] {
         outline.select(0);
         prompts.yes();
         return edits.DeleteSelected();
       },
       {"A", "B"},
       {}},
      {"rename",
       [&] {
         outline.select(0);
         EXPECT_TRUE(edits.StartRename());
         return edits.ExecuteRename("C", "0");
       },
       {"C", "A", "B"},
       "C"},
      {"move to another level", [&] { return move(0, 2, true, "1"); }, {"A", "B", "…A"}, "…A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    outline.removeAll();
    // Section files are cleared between cases so that each case starts from the same folder.
    for (const QString& file : QDir(doc).entryList(QDir::Files)) QFile::remove(doc + "/" + file);
    start({"A", "A", "B"});
    outline.select(0);
    session.SwitchSection();
    editor.value = "Aの最新";

    EXPECT_TRUE(c.edit());
    EXPECT_EQ(outline.texts(), c.after);
    EXPECT_EQ(onDisk(), c.after);
    // A still holds the editor's latest text, saved before the edit, because the second A entry
    // still names that file.
    EXPECT_EQ(toHex(readFileBytes(doc + "/A")), latest);
    if (!c.carriedTo.isEmpty()) {
      EXPECT_EQ(toHex(readFileBytes(doc + "/" + c.carriedTo)), latest);
    }

    // Once no entry names it, the file goes with the last one.
    outline.select(outline.indexOf("A"));
    prompts.yes();
    EXPECT_TRUE(edits.DeleteSelected());
    EXPECT_FALSE(QFile::exists(doc + "/A"));
  }

  // Where the file system ignores case, Intro and intro are one file (played
  // here by two links to it): deleting either entry leaves it to the other.
  // The portable primitives tell files apart by their canonical paths, which
  // two hard links do not share.
#ifndef CARNEA_PORTABLE_FILEIO
  outline.removeAll();
  start({"Intro"});
  ASSERT_EQ(::link(QFile::encodeName(doc + "/Intro").constData(), QFile::encodeName(doc + "/intro").constData()), 0);
  outline.insert(1, "intro");
  outline.select(0);
  prompts.yes();
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), QStringList{"intro"});
  EXPECT_TRUE(QFile::exists(doc + "/Intro"));
#endif
}

// Names that differ only in case, full-width letters included, are refused against any other
// entry. A refused edit changes neither the outline nor the folder.
TEST_F(Edits, TextsThatDifferOnlyInCaseAreRefusedSaveForTheEntryItself) {
  start({"Intro", "…Ｂｏｏｋ", "ｂｏｏｋ"});
  const QStringList entries = outline.texts();
  const auto caseMessage = [](const QString& existing) {
    return "inform: " + OutlineTexts::kOnlyCaseDiffers.arg(existing);
  };
  const struct {
    const char* what;
    std::function<bool()> edit;
    QString shown;
  } refused[] = {
      {"add",
       [&] {
         bool clearName = true;
         const bool done = edits.AddEntry("0", "INTRO", &clearName);
         EXPECT_FALSE(clearName);
         return done;
       },
       caseMessage("Intro")},
      {"add, full-width letters", [&] { return edits.AddEntry("1", "ｂｏｏＫ"); }, caseMessage("…Ｂｏｏｋ")},
      {"add, an exact match keeps its message", [&] { return edits.AddEntry("0", "Intro"); },
       "inform: " + OutlineTexts::kUsedOnAdd},
      {"rename onto another entry",
       [&] {
         outline.select(1);
         EXPECT_TRUE(edits.StartRename());
         return edits.ExecuteRename("intro", "0");
       },
       caseMessage("Intro")},
      {"move to another level", [&] { return move(1, 1, true, "0"); }, caseMessage("ｂｏｏｋ")},
  };
  // Snapshot of the folder, to prove that no refused edit touched a file.
  const QString before = snapshotFolder(doc);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    prompts.log.clear();
    EXPECT_FALSE(c.edit());
    EXPECT_EQ(prompts.log, QStringList{c.shown});
    EXPECT_EQ(outline.texts(), entries);
    EXPECT_EQ(snapshotFolder(doc), before);
    // Clears any pending move or rename so that the next case starts with none.
    edits.CancelMove();
    edits.CancelRename();
  }

  outline.select(0);
  ASSERT_TRUE(edits.StartRename());
  // Renaming an entry to its own text in another case is allowed: the text moves to INTRO and
  // Intro's file goes.
  EXPECT_TRUE(edits.ExecuteRename("INTRO", "0"));
  EXPECT_EQ(outline.texts(), (QStringList{"INTRO", "…Ｂｏｏｋ", "ｂｏｏｋ"}));
  EXPECT_EQ(section("INTRO"), "Introの本文");
  EXPECT_FALSE(QFile::exists(doc + "/Intro"));
}

// A line of a foreign outline file may hold bytes that are not code page 932.
// They stay in the entry text, which then names no file: what needs the file
// is refused until a rename gives the entry a name that can.
TEST_F(Edits, AnEntryTextWithDamagedBytesNeedsARenameBeforeItsFile) {
  // The two surrogate-range characters carry the bytes that the outline file keeps, EB 81, as the
  // hex check below shows.
  const QString damaged1 = QStringLiteral("第1章") + QChar(0xDCEB) + QChar(0xDC81);
  const QString damaged2 = QStringLiteral("第2章") + QChar(0xDCEB) + QChar(0xDC81);
  start({"序論"});
  outline.appendAll({damaged1, damaged2, damaged2});
  // A file of the name that the later rename will give is already here, and it must be kept.
  WriteSectionFile("第2章", "前からあった本文");

  // One of two equal lines leaves no file behind, so it may go.
  outline.select(3);
  // Deleting one of two equal damaged entries needs no file, so it is allowed.
  prompts.yes();
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), (QStringList{"序論", damaged1, damaged2}));

  const QString before = snapshotFolder(doc);
  prompts.log.clear();
  // Questions are cleared so that the check below shows the delete was refused before asking
  // anything.
  prompts.questions.clear();
  outline.select(1);
  EXPECT_FALSE(edits.DeleteSelected());
  EXPECT_TRUE(prompts.questions.empty());
  EXPECT_FALSE(move(1, 2, true, "1"));
  EXPECT_EQ(prompts.log,
            (QStringList{"inform: " + OutlineTexts::kDamagedOnDelete, "inform: " + OutlineTexts::kDamagedOnMove}));
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(snapshotFolder(doc), before);
  EXPECT_TRUE(edits.ConfirmMove(false, "1"));  // within the level no file is needed
  EXPECT_EQ(outline.texts(), (QStringList{"序論", damaged2, damaged1}));
  // The outline file keeps the bytes: "第2章" EB 81, then "第1章" EB 81.
  EXPECT_NE(toHex(readFileBytes(cd.FileName)).find("91 E6 32 8F CD EB 81 0D 0A 91 E6 31 8F CD EB 81"),
            std::string::npos);

  // The rename makes the new name's file, or keeps the one already there.
  outline.select(2);
  const auto started = edits.StartRename();
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->oldName, damaged1);
  EXPECT_TRUE(edits.ExecuteRename("第1章", "0"));
  outline.select(1);
  ASSERT_TRUE(edits.StartRename());
  EXPECT_TRUE(edits.ExecuteRename("第2章", "0"));
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "第2章", "第1章"}));
  EXPECT_EQ(onDisk(), outline.texts());
  EXPECT_TRUE(QFile::exists(doc + "/第1章"));
  // The rename made a new, empty file for 第1章.
  EXPECT_EQ(readFileBytes(doc + "/第1章"), QByteArray());
  EXPECT_EQ(section("第2章"), "前からあった本文");
  EXPECT_EQ(section("序論"), "序論の本文");
  // Only the two refusals were logged; the renames added no message.
  EXPECT_EQ(prompts.log.size(), 2);
}

// The steps of the edits, as an undo stack holds them.
class Undo : public Edits {
protected:
  // Steps in the order they were made; undo and redo always act on the last one.
  std::vector<std::unique_ptr<OutlineStep>> steps;

  void SetUp() override {
    Edits::SetUp();
    // Every edit hands its step here instead of to an undo stack.
    edits.onStep = [this](std::unique_ptr<OutlineStep> step) { steps.push_back(std::move(step)); };
  }
  // Sections with bytes behind their records, as Windows leaves them after a
  // text grew shorter.
  void startWithTails(const QStringList& entries) {
    start(entries);
    for (const QString& e : entries) {
      QFile file(doc + "/" + e);
      ASSERT_TRUE(file.open(QIODevice::Append));
      // Six bytes after the record stand for what a shorter save leaves behind, and undo and redo
      // must keep them.
      file.write(QByteArray("\x81\x40tail", 6));
    }
  }
  // The outline order and a snapshot of the folder, compared before and after each undo and redo.
  QString state() { return outline.texts().join('|') + "\n" + snapshotFolder(doc); }
  bool undo() { return edits.UndoStep(*steps.back()); }
  bool redo() { return edits.RedoStep(*steps.back()); }
};

TEST_F(Undo, EveryEditUndoesAndRedoesItsOutlineAndFilesByteForByte) {
  const struct {
    const char* what;
    std::function<bool()> edit;  // on A, …A1, B, C and a file "残り" outside the outline
    QStringList after;
  } cases[] = {
      {"add", [&] { return edits.AddEntry("1", "新"); }, {"A", "…A1", "B", "C", "…新"}},
      {"add over a file already there", [&] { return edits.AddEntry("0", "残り"); }, {"A", "…A1", "B", "C", "残り"}},
      {"delete",
       [&] {
         outline.select(2);
         prompts.yes();
         return edits.DeleteSelected();
       },
       {"A", "…A1", "C"}},
      {"rename",
       [&] {
         outline.select(0);
         EXPECT_TRUE(edits.StartRename());
         return edits.ExecuteRename("Z", "0");
       },
       {"Z", "…A1", "B", "C"}},
      {"rename onto a file already there",
       [&] {
         outline.select(3);
         EXPECT_TRUE(edits.StartRename());
         return edits.ExecuteRename("残り", "0");
       },
       {"A", "…A1", "B", "残り"}},
      {"move within the level", [&] { return move(0, 3); }, {"…A1", "B", "C", "A"}},
      {"move to another level", [&] { return move(2, 0, true, "2"); }, {"……B", "A", "…A1", "C"}},
      {"drag with the heading under it", [&] { return edits.DragMove(0, 4); }, {"B", "C", "A", "…A1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    outline.removeAll();
    for (const QString& file : QDir(doc).entryList(QDir::Files)) QFile::remove(doc + "/" + file);
    startWithTails({"A", "…A1", "B", "C"});
    // A file no entry names, for the cases that add or rename onto an existing file.
    writeFileBytes(doc + "/残り", fromHex("02 00 41 42 43 44 45 46"));
    // Writes the outline file so that the state before the edit includes it.
    session.RewriteOutlineFile();
    // Cleared after the setup so that each edit must leave exactly one step.
    steps.clear();
    const QString before = state();

    ASSERT_TRUE(c.edit());
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(outline.texts(), c.after);
    const QString after = state();
    // Two rounds show that a step can be undone again after a redo.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(undo());
      EXPECT_EQ(state(), before);
      EXPECT_TRUE(redo());
      EXPECT_EQ(state(), after);
    }
    EXPECT_EQ(onDisk(), c.after);
    EXPECT_FALSE(steps.back()->caption().isEmpty());
  }
}

TEST_F(Undo, TextWrittenAfterTheEditTravelsWithItsHeading) {
  startWithTails({"A", "B"});
  outline.select(0);
  ASSERT_TRUE(edits.StartRename());
  ASSERT_TRUE(edits.ExecuteRename("Z", "0"));
  outline.select(0);
  session.SwitchSection();
  editor.value = "書き足した";
  ASSERT_TRUE(undo());  // saves the editor first
  EXPECT_EQ(outline.texts(), (QStringList{"A", "B"}));
  EXPECT_EQ(section("A"), "書き足した");
  EXPECT_FALSE(QFile::exists(doc + "/Z"));
  EXPECT_EQ(session.CurrentSection, "");  // its file moved away from under it
  ASSERT_TRUE(redo());
  EXPECT_EQ(section("Z"), "書き足した");
  EXPECT_FALSE(QFile::exists(doc + "/A"));

  // An editor on another section keeps it.
  outline.select(1);
  session.SwitchSection();
  editor.value = "Bの続き";
  ASSERT_TRUE(undo());
  EXPECT_EQ(session.CurrentSection, "B");
  EXPECT_EQ(section("B"), "Bの続き");
}

TEST_F(Undo, RefusesWhenAFileCameBackWithOtherBytesAndChangesNothing) {
  startWithTails({"A", "B"});
  outline.select(0);
  ASSERT_TRUE(edits.StartRename());
  ASSERT_TRUE(edits.ExecuteRename("Z", "0"));
  outline.select(1);
  prompts.yes();
  ASSERT_TRUE(edits.DeleteSelected());
  // The bytes the store kept for B, used below to bring the same file back.
  const QByteArray keptB = edits.deletedSections().bytes(edits.deletedSections().list().value(0).id).value_or("");
  // A new B with other bytes blocks the undo of the delete, and nothing changes.
  writeFileBytes(doc + "/B", fromHex("02 00 58 58"));
  prompts.log.clear();
  const QString before = state();
  EXPECT_FALSE(undo());
  EXPECT_EQ(state(), before);
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: 「B」の削除を元に戻せません。")) << prompts.log[0].toStdString();

  // The same bytes are the file itself, come back.
  writeFileBytes(doc + "/B", keptB);
  EXPECT_TRUE(undo());
  EXPECT_EQ(outline.texts(), (QStringList{"Z", "B"}));
  EXPECT_TRUE(edits.deletedSections().list().isEmpty());
  // Dropping the delete step makes the rename the last step.
  steps.pop_back();

  // A new A with other content blocks the undo of the rename.
  writeFileBytes(doc + "/A", fromHex("00 00"));
  prompts.log.clear();
  const QString renamed = state();
  EXPECT_FALSE(undo());
  EXPECT_EQ(state(), renamed);
  EXPECT_EQ(prompts.log, QStringList{"inform: 「A」の名前の変更を元に戻せません。\n"
                                     "「A」という名前の本文ファイルが、別の内容で作られています。"});
}

TEST_F(Undo, ARefusedOutlineWriteUndoesTheStepAgain) {
  startWithTails({"A", "B"});
  ASSERT_TRUE(edits.DragMove(1, 0));
  // Where the outline file was, a folder: it cannot be written.
  QFile::remove(cd.FileName);
  QDir(doc).mkdir("doc.cne");
  prompts.log.clear();
  // The outline write fails, so the outline stays in the dragged order B, A and one message names
  // the outline file.
  EXPECT_FALSE(undo());
  EXPECT_EQ(outline.texts(), (QStringList{"B", "A"}));
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(
      prompts.log[0].startsWith("inform: 「B」の移動を元に戻せません。\n目次ファイル「doc.cne」を更新できません。"))
      << prompts.log[0].toStdString();
  EXPECT_EQ(snapshotFolder(doc).count('\n'), 2);  // A, B and the folder, nothing else
}

TEST_F(Undo, DeletedSectionsComeBackAtTheEnd) {
  startWithTails({"A", "B", "C"});
  outline.select(0);
  prompts.yes();
  ASSERT_TRUE(edits.DeleteSelected());
  // The kept bytes include the tail behind the record.
  const QByteArray keptA = edits.deletedSections().bytes(edits.deletedSections().list().value(0).id).value_or("");
  EXPECT_EQ(keptA.right(6), QByteArray("\x81\x40tail", 6));
  outline.select(1);
  prompts.yes();
  ASSERT_TRUE(edits.DeleteSelected());
  ASSERT_EQ(edits.deletedSections().list().size(), 2);
  // The list is newest first, so A, deleted first, is at index 1.
  const QString idA = edits.deletedSections().list()[1].id;

  // A restored section goes at the end of the outline, and its file gets the kept bytes back.
  ASSERT_TRUE(edits.RestoreDeleted(idA));
  EXPECT_EQ(outline.texts(), (QStringList{"B", "A"}));
  EXPECT_EQ(readFileBytes(doc + "/A"), keptA);
  EXPECT_EQ(onDisk(), outline.texts());
  EXPECT_EQ(edits.deletedSections().list().size(), 1);
  // Undone, the restored heading goes back into the store.
  ASSERT_TRUE(undo());
  EXPECT_EQ(outline.texts(), QStringList{"B"});
  EXPECT_FALSE(QFile::exists(doc + "/A"));
  ASSERT_TRUE(redo());
  EXPECT_EQ(readFileBytes(doc + "/A"), keptA);

  // A heading of that text in the outline: refused, the file stays kept.
  const QString idC = edits.deletedSections().list()[0].id;
  outline.select(-1);
  ASSERT_TRUE(edits.AddEntry("0", "C"));
  prompts.log.clear();
  EXPECT_FALSE(edits.RestoreDeleted(idC));
  EXPECT_EQ(prompts.log, QStringList{"inform: 目次にはすでに「C」があるため、戻せません。\n"
                                     "先に目次の「C」の名前を変えてから、もう一度戻してください。"});
  EXPECT_TRUE(edits.deletedSections().bytes(idC).has_value());
}

// DragMove moves a heading together with the deeper headings after it, and drops the block before
// the index "to", counted before the move. Cases 1 to 5 move …A1 and ……A2 before C. A drop inside
// the block, right after it or past the end moves nothing.
TEST_F(Undo, DragMovesAHeadingWithTheHeadingsUnderIt) {
  const QStringList outlineBefore{"A", "…A1", "……A2", "B", "…B1", "C"};
  const struct {
    int from, to;
    QStringList after;  // empty: nothing moves
  } cases[] = {
      {0, 6, {"B", "…B1", "C", "A", "…A1", "……A2"}},  // to the end
      {3, 0, {"B", "…B1", "A", "…A1", "……A2", "C"}},  // to the top
      {1, 5, {"A", "B", "…B1", "…A1", "……A2", "C"}},  // a sub-heading with its own
      {5, 1, {"A", "C", "…A1", "……A2", "B", "…B1"}},
      {0, 0, {}},  // onto itself
      {0, 2, {}},  // inside its own block
      {0, 3, {}},  // right after its own block
      {4, 4, {}},
      {0, 7, {}},  // past the end
  };
  start(outlineBefore);
  outline.select(3);
  session.SwitchSection();
  editor.value = "Bを書いている";
  // Saves B and writes the outline so that the folder snapshot taken in each case starts from
  // saved files.
  ASSERT_TRUE(session.SaveCurrentSection().ok() && session.RewriteOutlineFile());
  for (const auto& c : cases) {
    // The trace names the case as from*10+to, so 15 is from 1 to 5.
    SCOPED_TRACE(c.from * 10 + c.to);
    QString files = snapshotFolder(doc);
    EXPECT_EQ(edits.DragMove(c.from, c.to), !c.after.isEmpty());
    EXPECT_EQ(outline.texts(), c.after.isEmpty() ? outlineBefore : c.after);
    EXPECT_EQ(onDisk(), outline.texts());
    // The editor keeps its section, saved first.
    EXPECT_EQ(session.CurrentSection, "B");
    EXPECT_EQ(section("B"), "Bを書いている");
    if (!c.after.isEmpty()) {
      // The selection follows the dragged entries and stays on B, and undo restores it.
      EXPECT_EQ(outline.textAt(outline.selectedIndex()), "B");
      ASSERT_TRUE(undo());
      EXPECT_EQ(outline.texts(), outlineBefore);
      EXPECT_EQ(outline.textAt(outline.selectedIndex()), "B");
    }
    // The outline file's entry is left out, so only the section files must match the snapshot.
    EXPECT_EQ(snapshotFolder(doc).replace(QRegularExpression("/doc.cne [0-9a-f]+"), ""),
              files.replace(QRegularExpression("/doc.cne [0-9a-f]+"), ""));
  }
  // While a move waits for its target, a drop does nothing.
  outline.select(0);
  ASSERT_TRUE(edits.StartMove());
  EXPECT_FALSE(edits.DragMove(0, 6));
}

#ifdef Q_OS_UNIX
TEST_F(Undo, ARefusedUndoInAReadOnlyFolderChangesNothing) {
  startWithTails({"A", "B"});
  outline.select(0);
  ASSERT_TRUE(edits.StartRename());
  ASSERT_TRUE(edits.ExecuteRename("Z", "0"));
  const QString before = state();
  // Others must be able to enter the root folder, so that the child can still reach doc after it
  // drops its rights.
  QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
  // The document folder is made readable but not writable, so the undo cannot rename anything in
  // it.
  QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  for (const QString& file : QDir(doc).entryList(QDir::Files))
    QFile::setPermissions(doc + "/" + file, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  // Root writes everywhere: the undo runs as nobody in a child of its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 3 tells the parent that dropping the rights failed.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    prompts.log.clear();
    const bool undone = undo();
    const bool told =
        prompts.log.size() == 1 && prompts.log[0].startsWith("inform: 「A」の名前の変更を元に戻せません。");
    // The child cannot report through gtest, so its exit code tells what went wrong: 1 undone, 2
    // no message or another one, 4 state changed, 0 as expected.
    _exit(undone ? 1 : !told ? 2 : state() != before ? 4 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Write rights come back so that the temporary folder can be removed.
  QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent checks once more that nothing changed on disk or in its own outline.
  EXPECT_EQ(state(), before);
}
#endif

}  // namespace
