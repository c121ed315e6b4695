// The menu command "テキスト出力": its dialogs and messages, around the
// export that core/documentexport runs (tested in tests/core).

#include "plaintextexport.h"
#include "commondialog.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One section body file for writeSections: entryText is the file's name inside the document
// folder, and hex gives its bytes, written as given.
struct SectionBytes {
  QString entryText;
  const char* hex;
};

// A document folder with its outline file, a folder for the text files, and
// a working directory elsewhere. The target's folder and the working
// directory hold a decoy section "A": an export that looks there instead of
// beside the outline file writes "decoy".
class PlainTextExport : public ::testing::Test {
protected:
  // Holds all three folders; everything under it goes when the fixture ends, including a folder
  // renamed by TheWorkingDirectoryIsNeverSet.
  QTemporaryDir root;
  QString doc, out, elsewhere;
  QString outline, target;
  QString startFolder;

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"doc", "out", "elsewhere"}) ASSERT_TRUE(QDir(root.path()).mkpath(name));
    doc = root.filePath("doc");
    out = root.filePath("out");
    elsewhere = root.filePath("elsewhere");
    outline = doc + "/thesis.cne";
    target = out + "/export.txt";
    // Only the document folder lacks a file "A" until a test writes its own sections there.
    for (const QString& folder : {out, elsewhere}) writeFileBytes(folder + "/A", fromHex("05 00 64 65 63 6F 79"));
    // Saved before the move so that TearDown can return to it, and each test starts from the same
    // working directory whatever the previous one did.
    startFolder = QDir::currentPath();
    // run() checks after each export that the working directory is still this folder.
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
  }
  void TearDown() override { QDir::setCurrent(startFolder); }

  void writeOutline(const char* hex) { writeFileBytes(outline, fromHex(hex)); }
  void writeSections(const QList<SectionBytes>& sections) {
    for (const SectionBytes& s : sections) writeFileBytes(QDir(doc).filePath(s.entryText), fromHex(s.hex));
  }
  // Compared as hex strings so that a failing expectation prints the bytes readably.
  std::string targetHex() const { return toHex(readFileBytes(target)); }
};

// A one-section document whose section shares its name with the decoys, so text taken from the
// wrong folder would show in the target.
const QList<SectionBytes> kAbcDocument = {{"A", "03 00 61 62 63"}};

// The menu command, with answers to its two dialogs.
class ExportMenuCommand : public PlainTextExport {
protected:
  // Answers queued in order for the dialogs: file() supplies a path and cancel() a cancellation.
  // log records every message and dialog shown, as text prefixed inform:, open: or save:.
  ScriptedPrompts prompts;
  // Serves as the dialog for the outline, and CommonDialog2 as the dialog for the target. Both
  // take their answers from the same queue.
  CommonDialog CommonDialog1{prompts};
  CommonDialog CommonDialog2{prompts};

  // The expected log entries, in the order a full export shows them: the reminder to save, the
  // source prompt and its open dialog, the target prompt and its save dialog, then completion.
  const QString saveFirst = QStringLiteral("inform: テキスト出力する前に、現在までの編集を保存してください。");
  const QString chooseSource = QStringLiteral("inform: 出力元のファイル（CNE）を指定してください。");
  const QString openDialog = QStringLiteral("open: カルネアファイル(*.cne)|*.cne");
  const QString chooseTarget =
      QStringLiteral("inform: 新しく作られるテキストファイル（txt)のパスと名前を指定してください。");
  const QString saveDialog = QStringLiteral("save: テキストファイル(*.txt)|*.txt");
  const QString finished = QStringLiteral("inform: テキスト出力がおわりました。");

  QStringList run() {
    prompts.log.clear();
    // Both names start as a value no test expects, so a test can see whether the export set them
    // to the chosen paths or cleared them.
    CommonDialog1.FileName = CommonDialog2.FileName = QStringLiteral("stale");
    ExportPlainText(prompts, CommonDialog1, CommonDialog2);
    // Every queued answer must be consumed; a dialog the command never opened leaves its answer
    // pending.
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(QDir::currentPath(), elsewhere);
    return prompts.log;
  }
};

TEST_F(ExportMenuCommand, TwoExportsAppendTwiceAndTheWorkingDirectoryStays) {
  writeOutline("41 0D 0A 42 0D 0A 43 0D 0A");
  writeSections({{"A", "03 00 61 62 63"}, {"B", ""}, {"C", "02 00 93 FA"}});
  const QStringList complete = {saveFirst, chooseSource, openDialog, chooseTarget, saveDialog, finished};
  // Both runs choose the same outline and target, so the second writes into the file the first
  // made.
  for (int time = 1; time <= 2; ++time) {
    prompts.file(outline).file(target);
    EXPECT_EQ(run(), complete);
  }
  // The expected bytes are one run's output twice, so the second export appended to the file
  // instead of replacing it.
  EXPECT_EQ(targetHex(), toHex(fromHex("61 62 63 0D 0A 0D 0A 93 FA 0D 0A  61 62 63 0D 0A 0D 0A 93 FA 0D 0A")));
  // After a completed export, the dialogs keep the chosen paths.
  EXPECT_EQ(CommonDialog1.FileName, outline);
  EXPECT_EQ(CommonDialog2.FileName, target);
}

TEST_F(ExportMenuCommand, CancelledDialogsStaySilent) {
  struct Case {
    const char* what;
    const char* outlineHex;
    bool cancelOpen;
    // Whether the completion message follows the cancelled save dialog. It does only for an
    // outline with no lines, where nothing needs a target.
    bool finishedShown;
  } cases[] = {
      {"open dialog cancelled", "41 0D 0A", true, false},
      {"save dialog cancelled", "41 0D 0A", false, false},
      {"save dialog cancelled for an outline without lines", "", false, true},
  };
  writeSections(kAbcDocument);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeOutline(c.outlineHex);
    // Cancelling the open dialog ends the command, so nothing is queued for the save dialog.
    if (c.cancelOpen)
      prompts.cancel();
    else
      prompts.file(outline).cancel();
    QStringList expected = {saveFirst, chooseSource, openDialog};
    if (!c.cancelOpen) expected << chooseTarget << saveDialog;
    if (c.finishedShown) expected << finished;
    EXPECT_EQ(run(), expected);
    // No case creates the target, not even the one that reports completion.
    EXPECT_FALSE(QFile::exists(target));
    // Where the command stops silently, it clears both names from "stale". The completing case is
    // not checked here.
    if (!c.finishedShown) {
      EXPECT_EQ(CommonDialog1.FileName, QString());
      EXPECT_EQ(CommonDialog2.FileName, QString());
    }
  }
}

// An outline with no lines goes through every dialog and reports completion, yet the target is
// never created.
TEST_F(ExportMenuCommand, AnEmptyOutlineFinishesWithoutATarget) {
  writeOutline("");
  prompts.file(outline).file(target);
  EXPECT_EQ(run(), (QStringList{saveFirst, chooseSource, openDialog, chooseTarget, saveDialog, finished}));
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ExportMenuCommand, AMissingSectionIsToldAndEndsTheExport) {
  writeOutline("41 0D 0A 4D 0D 0A 41 0D 0A");
  writeSections(kAbcDocument);
  prompts.file(outline).file(target);
  // The message names the outline line and item that stopped the export, the document folder the
  // item was looked for in, and how many items were already written.
  const QString stop = QStringLiteral(
                           "inform: テキスト出力を目次の 2 行目の項目「M」で中止しました。\n"
                           "項目「M」の本文のファイルが、目次ファイルのあるフォルダ「%1」にありません。\n"
                           "それまでの 1 項目は出力先に書き出してあります。")
                           .arg(doc);
  EXPECT_EQ(run(), (QStringList{saveFirst, chooseSource, openDialog, chooseTarget, saveDialog, stop}));
  // Only the item before the missing one reaches the target; nothing from later outline lines is
  // written.
  EXPECT_EQ(readFileBytes(target), QByteArray("abc\r\n"));
  // A stopped export clears both dialog names, as a cancelled one does.
  EXPECT_EQ(CommonDialog1.FileName, QString());
  EXPECT_EQ(CommonDialog2.FileName, QString());
}

TEST_F(ExportMenuCommand, DamagedSectionsAreToldAfterTheCompletion) {
  writeOutline("41 0D 0A 45 0D 0A 44 0D 0A");
  writeSections({{"A", "03 00 61 62 63"}, {"E", "02 00 81 20"}, {"D", "05 00 61"}});
  prompts.file(outline).file(target);
  // Damaged sections do not stop the export. They are listed after the completion message, each
  // with its outline line and the byte where reading went wrong, and their bytes are written as
  // read.
  const QString damaged = QStringLiteral(
      "inform: 次の項目の本文のファイルは一部が壊れていました。読み取れたバイトをそのまま書き出してあります。\n"
      "・目次の 2 行目「E」（3 バイト目から）\n"
      "・目次の 3 行目「D」（4 バイト目から）");
  EXPECT_EQ(run(), (QStringList{saveFirst, chooseSource, openDialog, chooseTarget, saveDialog, finished, damaged}));
  EXPECT_EQ(targetHex(), toHex(fromHex("61 62 63 0D 0A 81 20 0D 0A 61 0D 0A")));
}

// The document being edited owns the working directory: the export neither
// moves it nor puts it back by its name, which may by then name another
// folder.
TEST_F(ExportMenuCommand, TheWorkingDirectoryIsNeverSet) {
  // When the outline dialog opens, it renames the working directory's folder and makes an empty
  // folder under the old name. The process stays in the renamed folder, so its path changes under
  // the command.
  class MovingPrompts : public ScriptedPrompts {
  public:
    QString folder;
    std::optional<QString> openFileName(const QString& filter) override {
      QDir().rename(folder, folder + "-moved");
      QDir().mkdir(folder);
      return ScriptedPrompts::openFileName(filter);
    }
  } moving;
  moving.folder = elsewhere;
  CommonDialog open{moving}, save{moving};
  writeOutline("41 0D 0A");
  writeSections(kAbcDocument);
  moving.file(outline).file(target);
  // Called directly rather than through run(), which would expect the old path.
  ExportPlainText(moving, open, save);
  EXPECT_EQ(moving.log.last(), finished);
  // The process is still in the renamed folder. A command that saved the working directory by name
  // and set it back would have ended in the new empty folder.
  EXPECT_EQ(QDir::currentPath(), elsewhere + "-moved");
}

TEST_F(ExportMenuCommand, TheDocumentsOwnFilesAreRefused) {
  writeOutline("41 0D 0A");
  writeSections(kAbcDocument);
  // The chosen target is the body file of the document's own section A.
  prompts.file(outline).file(doc + "/A");
  const QStringList log = run();
  // Six entries: the refusal takes the place of the completion message.
  ASSERT_EQ(log.size(), 6);
  EXPECT_TRUE(log.last().contains(u"項目「A」の本文のファイルです")) << log.last().toStdString();
  // The section file keeps its bytes.
  EXPECT_EQ(readFileBytes(doc + "/A"), fromHex("03 00 61 62 63"));
}

TEST_F(ExportMenuCommand, AnUnreadableOutlineIsToldBeforeTheTargetIsAskedFor) {
  // Only one answer is queued, and the log must show that the command stopped before the target
  // prompt.
  prompts.file(doc + "/none.cne");
  const QStringList log = run();
  ASSERT_EQ(log.size(), 4);
  EXPECT_EQ(log.mid(0, 3), (QStringList{saveFirst, chooseSource, openDialog}));
  const QString stop = QStringLiteral(
                           "inform: 出力元の目次ファイルを読み込めないため、テキスト出力を中止しました。\n"
                           "ファイル「%1」が見つかりません。")
                           .arg(doc + "/none.cne");
  // The refusal names the path chosen in the open dialog.
  EXPECT_EQ(log.at(3), stop);
  // The name in the open dialog is cleared when the outline cannot be read.
  EXPECT_EQ(CommonDialog1.FileName, QString());
}

}  // namespace
