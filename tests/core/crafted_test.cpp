// Documents made by someone else: crafted outline lines and section files.
// Whatever they hold, nothing outside the document folder is read, written or
// deleted, the program does not crash, and the user is told where it matters.

#include "cp932.h"
#include "documentsession.h"
#include "editor.h"
#include "outlineedits.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Crafted : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString previousDir, doc, sibling;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};

  void SetUp() override {
    previousDir = QDir::currentPath();
    QDir(root.path()).mkpath("doc/sub");
    QDir(root.path()).mkpath("sibling");
    doc = root.filePath("doc");
    sibling = root.filePath("sibling");
    writeFileBytes(sibling + "/x", fromHex("05 00 6F 75 74 21 21"));  // a valid record: reading it would show "out!!"
    writeFileBytes(root.filePath("x"), fromHex("01 00 58"));
    QDir::setCurrent(doc);
    cd.FileName = doc + "/doc.cne";
  }
  void TearDown() override { QDir::setCurrent(previousDir); }
};

TEST_F(Crafted, HostileOutlineLinesNameNoFileOutsideTheFolder) {
  QByteArray bytes = "../x\r\n/etc/passwd\r\nC:\\x\r\na/b\r\nCON\r\nNUL.txt\r\n" + QByteArray(300, 'n') +
                     "\r\nctl\x01name\r\n\x81\x20\r\n\r\n../sibling/x\r\nsub\r\n";
  writeFileBytes(cd.FileName, bytes);
  ASSERT_TRUE(ReadOutlineFile(cd.FileName, outline).failure == FileFailure::Damaged);
  ASSERT_EQ(outline.count(), 12);
  const QString outsideBefore = snapshotFolder(sibling) + snapshotFolder(root.path() + "/x");

  for (int i = 0; i < outline.count(); ++i) {
    editor.value = QStringLiteral("本文");
    session.CurrentSection = outline.textAt(i);  // as if that entry were being edited
    outline.select(i);
    session.SwitchSection();  // saving into and reading from every crafted name
    EXPECT_NE(editor.value, QStringLiteral("out!!"));
    EXPECT_NE(editor.value, QStringLiteral("X"));
  }
  OutlineEdits edits(outline, editor, prompts, session);
  for (int i = outline.count() - 1; i >= 0; --i) {
    outline.select(i);
    // An entry whose text holds damaged bytes is refused before the question.
    if (!Cp932::hasDamagedBytes(outline.textAt(i))) prompts.yes();
    editor.value.clear();
    edits.DeleteSelected();
  }
  EXPECT_EQ(outline.count(), 1);  // the damaged one, until it is renamed
  EXPECT_EQ(snapshotFolder(sibling) + snapshotFolder(root.path() + "/x"), outsideBefore);
  EXPECT_TRUE(QFileInfo(doc + "/sub").isDir());
  // Rewritten after the last delete, the damaged line byte for byte.
  EXPECT_EQ(toHex(readFileBytes(cd.FileName)), "81 20 0D 0A");
  EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
}

TEST_F(Crafted, HostileSectionFiles) {
  writeFileBytes(doc + "/one", "\x07");
  writeFileBytes(doc + "/past", fromHex("FF 00 41"));
  writeFileBytes(doc + "/huge", fromHex("03 00 61 62 63") + QByteArray(10 * 1024 * 1024, 'z'));
  ASSERT_TRUE(QFile::link(sibling + "/x", doc + "/link"));
  const QString outsideBefore = snapshotFolder(sibling);
  struct Case {
    const char* entry;
    FileFailure failure;
    const char* text;
  } cases[] = {
      {"one", FileFailure::Damaged, ""},  {"past", FileFailure::Damaged, "A"}, {"huge", FileFailure::None, "abc"},
      {"sub", FileFailure::NotAFile, ""}, {"link", FileFailure::NotAFile, ""},
  };
  for (const Case& c : cases) {
    SectionRecord record;
    EXPECT_EQ(ReadSectionFile(QString::fromUtf8(c.entry), record).failure, c.failure) << c.entry;
    EXPECT_EQ(record.text, QString::fromUtf8(c.text)) << c.entry;
  }
  // Writing through the link replaces the link itself; the file it named
  // stays. (The portable primitives' QSaveFile writes through the link.)
#ifndef CARNEA_PORTABLE_FILEIO
  ASSERT_TRUE(WriteSectionFile("link", "内側").ok());
  EXPECT_FALSE(QFileInfo(doc + "/link").isSymLink());
  EXPECT_EQ(toHex(readFileBytes(doc + "/link")), "04 00 93 E0 91 A4");  // nothing of the 7 bytes it led to
  EXPECT_EQ(snapshotFolder(sibling), outsideBefore);
#endif
  // A huge file keeps everything behind the record when a shorter text is written.
  ASSERT_TRUE(WriteSectionFile("huge", "ab").ok());
  EXPECT_EQ(QFileInfo(doc + "/huge").size(), 5 + 10 * 1024 * 1024);
}

TEST_F(Crafted, FortyThousandLinesStopAtTheLimitWithAMessage) {
  QByteArray bytes;
  for (int i = 0; i < 40000; ++i) bytes += "e" + QByteArray::number(i) + "\r\n";
  writeFileBytes(doc + "/big.cne", bytes);
  prompts.file(doc + "/big.cne");
  session.OpenDocument();
  EXPECT_EQ(outline.count(), OutlineList::kMaxEntries);
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[1].startsWith(QStringLiteral("inform: 目次ファイル「")));
  EXPECT_TRUE(prompts.log[1].contains(QStringLiteral("32,767 項目まで")));
  EXPECT_TRUE(prompts.log[1].contains(QStringLiteral("最初の 32,767 項目を開きました")));
}

}  // namespace
