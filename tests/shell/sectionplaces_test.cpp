// Where the writer was in each section, from one run to the next, and the
// sections kept by the editor as the main window switches among them.

#include "sectionplaces.h"

#include "editorbox.h"
#include "mainwindow.h"
#include "outlinewindow.h"
#include "recoveryfile.h"
#include "recoverykeeper.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

class Places : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString ini;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ini = dir.filePath("places.ini");
  }
};

// The settings file as written, byte for byte: in the group "places", the
// SHA-1 of the path as the key, and caret, top, time left and path.
TEST_F(Places, StoresEachSectionUnderTheHashOfItsPath) {
  SectionPlaces places(ini);
  places.clock = [] { return qint64(1700000000000); };
  places.keep("/home/writer/novel/第一章", {12, 3});
  places.flush();
  // [places]\nc3545ed1ee09b6da116823b1abe0e663285fef05=12, 3, 1700000000000, /home/writer/novel/第一章\n
  EXPECT_EQ(toHex(readFileBytes(ini)),
            "5B 70 6C 61 63 65 73 5D 0A 63 33 35 34 35 65 64 31 65 65 30 39 62 36 64 61 31 31 36 38 32 33 62 31 61 62 "
            "65 30 65 36 36 33 32 38 35 66 65 66 30 35 3D 31 32 2C 20 33 2C 20 31 37 30 30 30 30 30 30 30 30 30 30 30 "
            "2C 20 2F 68 6F 6D 65 2F 77 72 69 74 65 72 2F 6E 6F 76 65 6C 2F E7 AC AC E4 B8 80 E7 AB A0 0A");
}

TEST_F(Places, ComeBackInTheNextRunByAnyNameOfTheSamePath) {
  {
    // Written a moment after, or when the store goes at exit.
    SectionPlaces first(ini);
    first.keep("/home/writer/novel/./第一章", {12, 3});
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(first.place("/home/writer/novel/第一章")->caret, 12);
  }
  EXPECT_EQ(SectionPlaces(ini).place("/home/writer/novel/第一章")->caret, 12);
  SectionPlaces(ini).keep("/home/writer/novel/a, b", {1, 0});      // a comma in the path
  SectionPlaces(ini).keep("/home/writer/novel/第一章", {40, 20});  // left again later
  const SectionPlaces places(ini);
  ASSERT_TRUE(places.place("/home/writer/novel/x/../第一章"));
  EXPECT_EQ(places.place("/home/writer/novel/x/../第一章")->caret, 40);
  EXPECT_EQ(places.place("/home/writer/novel/x/../第一章")->top, 20);
  ASSERT_TRUE(places.place("/home/writer/novel/a, b"));
  EXPECT_EQ(places.place("/home/writer/novel/a, b")->caret, 1);
  EXPECT_FALSE(places.place("/home/writer/novel/第二章"));
}

// Only the most recently left sections stay; hand-edited values that are no
// place count as none.
TEST_F(Places, KeepsTheMostRecentlyLeftSections) {
  SectionPlaces places(ini);
  qint64 now = 1000;
  places.clock = [&] { return now; };
  auto path = [](int i) { return QStringLiteral("/novel/%1").arg(i); };
  for (int i = 0; i < SectionPlaces::kMaxSections; ++i, ++now) places.keep(path(i), {i, 0});
  places.flush();
  places.keep(path(SectionPlaces::kMaxSections), {SectionPlaces::kMaxSections, 0});
  places.flush();
  EXPECT_FALSE(places.place(path(0)));
  EXPECT_TRUE(places.place(path(1)));
  EXPECT_EQ(places.place(path(SectionPlaces::kMaxSections))->caret, SectionPlaces::kMaxSections);
  {
    QSettings settings(ini, QSettings::IniFormat);
    settings.beginGroup("places");
    EXPECT_EQ(settings.childKeys().size(), SectionPlaces::kMaxSections);
  }

  const QString key = QCryptographicHash::hash(path(1).toUtf8(), QCryptographicHash::Sha1).toHex();
  for (const QString& edited : {"1, x, 3, /novel/1", "1, 2, 3, /novel/other", "-1, 2, 3, /novel/1", "1, 2, 3"}) {
    SCOPED_TRACE(edited.toStdString());
    writeFileBytes(ini, ("[places]\n" + key + "=" + edited + "\n").toUtf8());
    EXPECT_FALSE(SectionPlaces(ini).place(path(1)));
  }
}

// Lines "1" to "n" with CR LF breaks, as a section file gives them.
QString numberedLines(int n) {
  QStringList lines;
  for (int i = 1; i <= n; ++i) lines << QString::number(i);
  return lines.join(QStringLiteral("\r\n"));
}

int firstInView(const EditorBox& box) {
  return box.cursorForPosition(QPoint(1, 1)).position();
}

// A section opened in a new run, so not kept by the editor, shows the caret
// and the view of the last run while the caret lies within its text; a
// section whose text changed within the run starts at the top.
TEST_F(Places, TheEditorTakesUpThePlaceOfAnEarlierRun) {
  const QString a = dir.filePath("A"), b = dir.filePath("B");
  const QString text = numberedLines(300);
  int line120 = 0;
  {
    SectionPlaces places(ini);
    EditorBox box;
    box.resize(400, 200);
    box.show();
    box.setPlaceStore(&places);
    box.openSection(a, text);
    line120 = box.document()->findBlockByNumber(120).position();
    QTextCursor cursor(box.document());
    cursor.setPosition(line120);
    box.setTextCursor(cursor);
    box.verticalScrollBar()->setValue(110);
    box.keepPlace();  // at exit
  }
  SectionPlaces places(ini);
  EXPECT_EQ(places.place(a)->caret, line120);

  EditorBox box;
  box.resize(400, 200);
  box.show();
  box.setPlaceStore(&places);
  box.openSection(a, text);
  EXPECT_EQ(box.textCursor().position(), line120);
  EXPECT_EQ(box.document()->findBlock(firstInView(box)).blockNumber(), 110);

  // Left for B, and then changed on disk: fresh, not where the store says.
  box.openSection(b, QStringLiteral("別の節"));
  EXPECT_EQ(places.place(a)->caret, line120);  // written as the section was left
  box.openSection(a, text + QStringLiteral("\r\n追記"));
  EXPECT_EQ(box.textCursor().position(), 0);
  EXPECT_EQ(firstInView(box), 0);

  // A caret beyond the text of a later run is no place in it.
  EditorBox later;
  later.setPlaceStore(&places);
  later.openSection(a, QStringLiteral("短い"));
  EXPECT_EQ(later.textCursor().position(), 0);
}

// The main window's switches: a section comes back with its undo, and the
// recovery copy follows the document shown, written while typing in it and
// settled when the switch saves it.
TEST(SectionSwitches, TheRecoveryCopyFollowsAKeptSection) {
  QTemporaryDir root;
  const QString outline = QFileInfo(root.path()).canonicalFilePath() + "/novel.cne";
  writeFileBytes(outline, "A\r\nB\r\n");
  const DocumentFolder folder{QFileInfo(outline).path(), {}};
  ASSERT_TRUE(WriteSectionFile("A", "一の本文", folder).ok());
  ASSERT_TRUE(WriteSectionFile("B", "二の本文", folder).ok());
  const QString previous = QDir::currentPath();
  ScriptedPrompts prompts;
  {
    frmMain window(prompts, root.path());
    window.recovery->folder = root.filePath("copies");
    prompts.file(outline);
    window.runCommand(frmMain::Command::OpenDocument);
    auto switchTo = [&](int index) {
      window.mokuji->select(index);
      ASSERT_TRUE(window.session.SwitchSection());
    };
    EditorBox& editor = *window.txtMain;
    switchTo(0);
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, "x");
    switchTo(1);
    switchTo(0);
    EXPECT_EQ(editor.text(), "一の本文x");
    EXPECT_TRUE(editor.document()->isUndoAvailable());
    EXPECT_EQ(editor.textCursor().position(), 5);

    QTest::keyClicks(&editor, "y");
    window.recovery->keep();
    const QString copy = RecoveryFilePath(window.recovery->folder, outline);
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(ReadRecoveryFile(copy)->text, "一の本文xy");
    switchTo(1);
    EXPECT_FALSE(QFileInfo::exists(copy));
    SectionRecord record;
    ASSERT_TRUE(ReadSectionFile("A", record, folder).ok());
    EXPECT_EQ(record.text, "一の本文xy");
    window.recovery->stop();
    prompts.yes();  // 終了します。よろしいですか？
    window.close();
  }
  QDir::setCurrent(previous);
  EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
}

}  // namespace
