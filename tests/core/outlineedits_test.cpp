#include "outlineedits.h"
#include "documentsession.h"
#include "editor.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A document "doc.cne" in a folder of its own, which is the working
// directory, with its outline file on disk checked after every edit.
class Edits : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString previousDir, doc;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  OutlineEdits edits{outline, editor, prompts, session};

  void SetUp() override {
    previousDir = QDir::currentPath();
    QDir(root.path()).mkpath("doc");
    doc = root.filePath("doc");
    QDir::setCurrent(doc);
    cd.FileName = doc + "/doc.cne";
  }
  void TearDown() override {
    QDir::setCurrent(previousDir);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  void start(const QStringList& entries) {
    for (const QString& e : entries) {
      outline.insert(outline.count(), e);
      WriteSectionFile(e, e + "の本文");
    }
  }
  QStringList onDisk() {
    MemoryOutline read;
    EXPECT_TRUE(ReadOutlineFile(cd.FileName, read).ok());
    return read.texts();
  }
  QString section(const QString& entry) {
    SectionRecord r;
    ReadSectionFile(entry, r);
    return r.text;
  }
  bool move(int from, int onto, bool otherLevel = false, const QString& level = "0") {
    outline.select(from);
    EXPECT_TRUE(edits.StartMove());
    outline.select(onto);
    return edits.ConfirmMove(otherLevel, level);
  }
};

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
  EXPECT_TRUE(edits.AddEntry("1", "序論"));  // after nothing selected: at the top
  EXPECT_EQ(outline.texts(), (QStringList{"…序論", "序論", "結論"}));
  EXPECT_EQ(readFileBytes(doc + "/…序論").size(), 0);
  outline.select(2);
  EXPECT_TRUE(edits.AddEntry("0", "付録"));  // after the last: appended
  EXPECT_EQ(outline.texts(), (QStringList{"…序論", "序論", "結論", "付録"}));
  EXPECT_EQ(onDisk(), outline.texts());
  EXPECT_EQ(outline.selectedIndex(), 2);

  bool clearName = false;
  EXPECT_FALSE(edits.AddEntry("1", "序論", &clearName));
  EXPECT_TRUE(clearName);
  EXPECT_FALSE(edits.AddEntry("0", "", &clearName));
  EXPECT_FALSE(clearName);
  EXPECT_FALSE(edits.AddEntry("x", "名前"));
  EXPECT_FALSE(edits.AddEntry("0", "a/b"));
  EXPECT_FALSE(edits.AddEntry("0", "DOC.CNE"));
  EXPECT_FALSE(edits.AddEntry("300", "深すぎ"));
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
  EXPECT_FALSE(QFile::exists(doc + "/a"));
}

TEST_F(Edits, AddKeepsAnExistingFileAndUndoesWhenTheFileCannotBeMade) {
  WriteSectionFile("残っていた", "前の本文");
  EXPECT_TRUE(edits.AddEntry("0", "残っていた"));
  EXPECT_EQ(section("残っていた"), "前の本文");
  QDir(doc).mkdir("フォルダ");
  EXPECT_FALSE(edits.AddEntry("0", "フォルダ"));
  EXPECT_EQ(outline.texts(), QStringList{"残っていた"});
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 「フォルダ」の本文ファイルを作成できなかったため"));
}

TEST_F(Edits, DeleteSavesOtherTextFirstAndSaysWhenNothingIsSelected) {
  start({"A", "B", "C"});
  outline.select(0);
  session.SwitchSection();
  editor.value = "Aの新しい本文";
  outline.select(1);  // the list shows B selected, the editor still holds A
  prompts.yes();
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), (QStringList{"A", "C"}));
  EXPECT_FALSE(QFile::exists(doc + "/B"));
  EXPECT_EQ(section("A"), "Aの新しい本文");
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(onDisk(), outline.texts());

  // Deleting the section being edited discards its text with it.
  outline.select(0);
  session.SwitchSection();
  editor.value = "捨てる";
  prompts.yes();
  edits.DeleteSelected();
  EXPECT_FALSE(QFile::exists(doc + "/A"));

  prompts.log.clear();
  prompts.no();
  outline.select(0);
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), QStringList{"C"});
  outline.select(-1);
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(prompts.log,
            (QStringList{"ask: やり直しできません。よろしいですか？",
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

TEST_F(Edits, MoveWithinTheLevelFollowsThePositionRule) {
  const QStringList abcd{"A", "B", "C", "D"};
  struct Move {
    int from, onto;
    QStringList result;
  } moves[] = {{0, 2, {"B", "C", "A", "D"}}, {3, 1, {"A", "D", "B", "C"}}, {1, 1, {"A", "B", "C", "D"}}};
  for (const Move& m : moves) {
    outline.removeAll();
    for (const QString& e : abcd) outline.insert(outline.count(), e);
    editor.value.clear();
    EXPECT_TRUE(move(m.from, m.onto));
    EXPECT_EQ(outline.texts(), m.result);
    EXPECT_EQ(onDisk(), m.result);
    EXPECT_EQ(session.moves.PendingMove, 0);
    EXPECT_EQ(session.moves.SourceEntry, "");
  }
}

TEST_F(Edits, MoveToAnotherLevelCarriesTheSection) {
  start({"序論", "方法", "結果"});
  outline.select(1);
  session.SwitchSection();
  editor.value = "方法の最新の本文";
  EXPECT_TRUE(move(1, 2, true, "1"));
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "結果", "…方法"}));
  EXPECT_EQ(section("…方法"), "方法の最新の本文");
  EXPECT_FALSE(QFile::exists(doc + "/方法"));
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(onDisk(), outline.texts());

  // Onto a longer existing file: it keeps its length.
  WriteSectionFile("……方法", QString(40, u'x'));
  EXPECT_TRUE(move(2, 2, true, "2"));
  EXPECT_EQ(section("……方法"), "方法の最新の本文");
  EXPECT_EQ(readFileBytes(doc + "/……方法").size(), 42);
}

TEST_F(Edits, RefusedMovesKeepEverythingPending) {
  start({"……", "…節"});
  outline.select(0);
  edits.StartMove();
  outline.select(1);
  EXPECT_FALSE(edits.ConfirmMove(true, "0"));  // marks only: the empty text
  EXPECT_FALSE(edits.ConfirmMove(true, "2"));  // its own level
  EXPECT_FALSE(edits.ConfirmMove(true, "x"));
  EXPECT_EQ(prompts.log, (QStringList{"inform: すでに使われている項目名です。別の階層を設定してください。",
                                      "inform: すでに使われている項目名です。別の階層を設定してください。",
                                      "inform: 階層には 0 以上の整数を入力してください。"}));
  EXPECT_EQ(session.moves.PendingMove, 1);
  EXPECT_EQ(session.moves.SourceEntry, "……");
  EXPECT_EQ(outline.texts(), (QStringList{"……", "…節"}));
  EXPECT_TRUE(edits.ConfirmMove(false, "2"));  // within the level after all
  EXPECT_EQ(outline.texts(), (QStringList{"…節", "……"}));

  // Nothing selected: neither a move nor a rename starts.
  prompts.log.clear();
  outline.select(-1);
  EXPECT_FALSE(edits.StartMove());
  EXPECT_FALSE(edits.StartRename().has_value());
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: 先に目次ウィンドーで項目を選んで"));
}

TEST_F(Edits, AFailedCopyUndoesTheMove) {
  start({"A", "B"});
  QFile::remove(doc + "/B");
  EXPECT_TRUE(move(1, 0, true, "1"));
  EXPECT_EQ(outline.texts(), (QStringList{"A", "B"}));
  EXPECT_FALSE(QFile::exists(doc + "/…B"));
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 「B」の本文を「…B」に移せなかったため、移動を取り消しました。"));
  EXPECT_EQ(session.moves.PendingMove, 0);
}

TEST_F(Edits, Rename) {
  start({"序論", "…方法", "…結論"});
  outline.select(1);
  const auto started = edits.StartRename();
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->oldName, "方法");
  EXPECT_EQ(started->level, 1);
  EXPECT_FALSE(edits.ExecuteRename("方法", "1"));
  EXPECT_FALSE(edits.ExecuteRename("", "1"));
  EXPECT_EQ(prompts.log, (QStringList{"inform: すでに使われている項目名です。別の名前か、別の階層を設定してください。",
                                      "inform: 新しい名前を入力してください"}));

  // Onto an existing longer file, which is emptied first.
  WriteSectionFile("……方法", QString(40, u'x'));
  EXPECT_TRUE(edits.ExecuteRename("方法", "2"));
  EXPECT_EQ(outline.texts(), (QStringList{"序論", "……方法", "…結論"}));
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
    for (const QString& file : QDir(doc).entryList(QDir::Files)) QFile::remove(doc + "/" + file);
    start({"A", "A", "B"});
    outline.select(0);
    session.SwitchSection();
    editor.value = "Aの最新";

    EXPECT_TRUE(c.edit());
    EXPECT_EQ(outline.texts(), c.after);
    EXPECT_EQ(onDisk(), c.after);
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
  const QString before = snapshotFolder(doc);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    prompts.log.clear();
    EXPECT_FALSE(c.edit());
    EXPECT_EQ(prompts.log, QStringList{c.shown});
    EXPECT_EQ(outline.texts(), entries);
    EXPECT_EQ(snapshotFolder(doc), before);
    edits.CancelMove();
    edits.CancelRename();
  }

  outline.select(0);
  ASSERT_TRUE(edits.StartRename());
  EXPECT_TRUE(edits.ExecuteRename("INTRO", "0"));
  EXPECT_EQ(outline.texts(), (QStringList{"INTRO", "…Ｂｏｏｋ", "ｂｏｏｋ"}));
  EXPECT_EQ(section("INTRO"), "Introの本文");
  EXPECT_FALSE(QFile::exists(doc + "/Intro"));
}

// A line of a foreign outline file may hold bytes that are not code page 932.
// They stay in the entry text, which then names no file: what needs the file
// is refused until a rename gives the entry a name that can.
TEST_F(Edits, AnEntryTextWithDamagedBytesNeedsARenameBeforeItsFile) {
  const QString damaged1 = QStringLiteral("第1章") + QChar(0xDCEB) + QChar(0xDC81);
  const QString damaged2 = QStringLiteral("第2章") + QChar(0xDCEB) + QChar(0xDC81);
  start({"序論"});
  outline.appendAll({damaged1, damaged2, damaged2});
  WriteSectionFile("第2章", "前からあった本文");

  // One of two equal lines leaves no file behind, so it may go.
  outline.select(3);
  prompts.yes();
  EXPECT_TRUE(edits.DeleteSelected());
  EXPECT_EQ(outline.texts(), (QStringList{"序論", damaged1, damaged2}));

  const QString before = snapshotFolder(doc);
  prompts.log.clear();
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
  EXPECT_EQ(readFileBytes(doc + "/第1章"), QByteArray());
  EXPECT_EQ(section("第2章"), "前からあった本文");
  EXPECT_EQ(section("序論"), "序論の本文");
  EXPECT_EQ(prompts.log.size(), 2);
}

}  // namespace
