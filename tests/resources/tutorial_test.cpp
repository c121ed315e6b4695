/*
 * Tests the tutorial pipeline. parseTutorialSource splits a text source into TutorialEntry values
 * holding entry text, body and 1-based line numbers, and loadTutorialSource reads that source from
 * a UTF-8 file. checkTutorialEntries reports each entry the document folder could not hold, and
 * writeTutorialFolder writes the outline file plus one section file per entry over an earlier
 * folder. The last test compares the folder the build generated with its source, entry for entry
 * and byte for byte.
 */
#include "outlinefile.h"
#include "outlinelist.h"
#include "sectionfile.h"
#include "testsupport.h"
#include "tutorialsource.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList textsOf(const QList<TutorialEntry>& entries) {
  QStringList texts;
  for (const TutorialEntry& e : entries) texts << e.text;
  return texts;
}

QStringList bodiesOf(const QList<TutorialEntry>& entries) {
  QStringList bodies;
  for (const TutorialEntry& e : entries) bodies << e.body;
  return bodies;
}

// A line beginning with "@@ " starts an entry and the rest of that line is its text, kept as is.
// Body lines are rejoined with CR LF, whatever ended them in the source.
TEST(TutorialSource, Parse) {
  struct Case {
    const char* what;
    QString source;
    QStringList texts;
    QStringList bodies;
  } cases[] = {
      {"only comments", "comment\n@@\n@@x\n", {}, {}},
      {"comments before the first entry are dropped", "comment\n\nmore\n@@ A\nbody\n", {"A"}, {"body"}},
      {"empty lines around a body are dropped, inner ones kept",
       "@@ A\n\n\nfirst\n\n\nsecond\n\n\n@@ B\n",
       {"A", "B"},
       {"first\r\n\r\n\r\nsecond", ""}},
      {"CR LF, LF and a lone CR all end lines; the body joins with CR LF",
       "@@ A\r\none\r\ntwo\nthree\rfour\r\n\r\n@@ B\rx",
       {"A", "B"},
       {"one\r\ntwo\r\nthree\r\nfour", "x"}},
      {"level marks and spaces after \"@@ \" are part of the entry text",
       "@@ 序論\n@@ ……第2節\nx\n@@  前に空白\n@@ 後に空白 \n",
       {"序論", "……第2節", " 前に空白", "後に空白 "},
       {"", "x", "", ""}},
      {"\"@@\" not followed by a space is body text, as are lines with it later",
       "@@ A\n@@B\n @@ C\nx @@ D\n",
       {"A"},
       {"@@B\r\n @@ C\r\nx @@ D"}},
      {"a line of spaces is not empty", "@@ A\n \nx\n  \n", {"A"}, {" \r\nx\r\n  "}},
  };
  for (const Case& c : cases) {
    const QList<TutorialEntry> entries = parseTutorialSource(c.source);
    EXPECT_EQ(textsOf(entries), c.texts) << c.what;
    EXPECT_EQ(bodiesOf(entries), c.bodies) << c.what;
  }
}

TEST(TutorialSource, LineNumbersPointIntoTheSource) {
  const QList<TutorialEntry> entries = parseTutorialSource(u"c\r\n@@ A\r\n\r\n\r\nbody\r\n@@ B\n@@ C\nx");
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].line, 2);
  EXPECT_EQ(entries[0].bodyLine, 5);  // after the dropped empty lines
  EXPECT_EQ(entries[1].line, 6);
  EXPECT_EQ(entries[2].line, 7);
  EXPECT_EQ(entries[2].bodyLine, 8);
}

TEST(TutorialSource, LoadRefusesInvalidUtf8) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  QList<TutorialEntry> entries;
  QString error;

  // A leading byte order mark is skipped and does not become part of the first entry's text.
  writeFileBytes(path, "\xEF\xBB\xBF@@ A\n\xE6\x9C\xAC\n");  // with a byte order mark
  ASSERT_TRUE(loadTutorialSource(path, entries, error)) << error.toStdString();
  EXPECT_EQ(textsOf(entries), QStringList{"A"});
  EXPECT_EQ(bodiesOf(entries), QStringList{"本"});

  // Bytes that are not valid UTF-8 fail the load. The error names the 1-based line they sit on,
  // and the entries from the previous load are cleared.
  writeFileBytes(path, "@@ A\nok\n\x82\xA0\n");  // Shift_JIS saved by mistake
  EXPECT_FALSE(loadTutorialSource(path, entries, error));
  EXPECT_TRUE(error.contains("3 行目")) << error.toStdString();
  EXPECT_TRUE(entries.isEmpty());

  EXPECT_FALSE(loadTutorialSource(dir.filePath("missing.txt"), entries, error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(TutorialSource, CheckRefusesWhatTheFolderCannotHold) {
  // A body of 65535 bytes passes and one more byte fails, with 本 counting as two bytes. This
  // matches the two-byte length that starts each section file in the tests below.
  const QString longest(65535, u'a');
  struct Case {
    const char* what;
    QList<TutorialEntry> entries;
    QList<int> problemLines;  // one per expected problem
    const char* reasonPart;   // found in the first problem's reason
  } cases[] = {
      {"fine", {{"序論", "本文\r\n二行目", 1, 2}, {"…序論", longest, 3, 4}}, {}, ""},
      {"no entries at all", {}, {0}, "項目がありません"},
      {"forbidden characters", {{"a/b", "", 1, 2}, {"c?", "", 3, 4}}, {1, 3}, "/"},
      {"the outline file's own name, in any case", {{"Tutorial.CNE", "", 5, 6}}, {5}, "Tutorial.CNE"},
      {"the backup file", {{"CNE_BackUp_File.BUP", "", 5, 6}}, {5}, "CNE_BackUp_File.BUP"},
      {"a reserved device", {{"NUL.txt", "", 5, 6}}, {5}, "NUL"},
      {"empty and trailing dot", {{"", "", 1, 2}, {"終わり.", "", 3, 4}}, {1, 3}, "空"},
      {"a duplicate names the first", {{"A", "", 4, 5}, {"B", "", 6, 7}, {"A", "", 8, 9}}, {8}, "4 行目"},
      {"names that differ in case only are one file", {{"Intro", "", 4, 5}, {"intro", "", 6, 7}}, {6}, "4 行目"},
      {"an emoji in the body, found on its source line",
       {{"A", QStringLiteral("一行目\r\n二行目 \U0001F600"), 10, 12}},
       {13},
       "U+1F600"},
      {"a body one byte too long", {{"A", longest + u'b', 10, 12}}, {12}, "65,536"},
      {"two double-byte characters over the limit", {{"A", QString(32767, u'本') + u'本', 10, 12}}, {12}, "65,536"},
      {"a bad name and a bad body are both reported", {{"a|b", QStringLiteral("\U0001F600"), 3, 4}}, {3, 4}, "|"},
  };
  for (const Case& c : cases) {
    // A repeated name, compared without regard to case, is reported at the later entry, and its
    // reason gives the first entry's line.
    const QList<TutorialProblem> problems = checkTutorialEntries(c.entries);
    QList<int> lines;
    for (const TutorialProblem& p : problems) lines << p.line;
    EXPECT_EQ(lines, c.problemLines) << c.what;
    if (!problems.isEmpty()) {
      EXPECT_TRUE(problems.first().reason.contains(QString::fromUtf8(c.reasonPart)))
          << c.what << ": " << problems.first().reason.toStdString();
    }
  }
}

// A tutorial folder written over an earlier one, as a rebuild does after the
// source changed.
class TutorialFolder : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString folder;

  // The folder sits two levels below the temporary root, so bin/victim beside it lies outside the
  // folder but still inside the root.
  void SetUp() override { folder = root.filePath("bin/tutorial"); }
  QString file(const QString& name) const { return QDir(folder).filePath(name); }
  // Reads back the outline file's entry texts and fails the test if the file cannot be read.
  QStringList outline() const {
    MemoryOutline list;
    EXPECT_TRUE(ReadOutlineFile(file("tutorial.cne"), list).ok());
    return list.texts();
  }
};

TEST_F(TutorialFolder, WritesExactFilesAndRemovesOnlyItsOwnStaleOnes) {
  const QString longText(100, u'x');
  ASSERT_TRUE(
      writeTutorialFolder({{"はじめに", longText, 1, 2}, {"…古い節", "old", 3, 4}, {"Keep", "k", 5, 6}}, folder).ok());
  // The outline file holds each entry text encoded, with each line ended by 0D 0A, the last one
  // included.
  EXPECT_EQ(toHex(readFileBytes(file("tutorial.cne"))),
            "82 CD 82 B6 82 DF 82 C9 0D 0A 81 63 8C C3 82 A2 90 DF 0D 0A 4B 65 65 70 0D 0A");
  // A section file is a two-byte length, here 3, followed by the body bytes.
  EXPECT_EQ(readFileBytes(file("…古い節")), QByteArray("\x03\x00old", 5));

  // Files the previous outline never listed belong to someone else, and a
  // damaged or hostile line of it must not reach outside the folder.
  writeFileBytes(file("notes.txt"), "mine");
  // An appended ../victim line would reach out of the folder, and notes.txt. differs from the
  // unlisted notes.txt only by its trailing dot. The rewrite must delete neither bin/victim nor
  // notes.txt, while …古い節, listed before and not now, must go.
  writeFileBytes(root.filePath("bin/victim"), "outside");
  QByteArray previous = readFileBytes(file("tutorial.cne"));
  previous += "../victim\r\nnotes.txt.\r\n";
  writeFileBytes(file("tutorial.cne"), previous);

  ASSERT_TRUE(
      writeTutorialFolder({{"はじめに", "short", 1, 2}, {"keep", "k2", 3, 4}, {"新しい節", "", 5, 6}}, folder).ok());
  EXPECT_EQ(outline(), (QStringList{"はじめに", "keep", "新しい節"}));
  // Not the 102 bytes that WriteSectionFile alone would leave behind.
  EXPECT_EQ(readFileBytes(file("はじめに")), QByteArray("\x05\x00short", 7));
  // An empty body still gets its two-byte length, which is zero.
  EXPECT_EQ(readFileBytes(file("新しい節")), QByteArray("\x00\x00", 2));
  EXPECT_EQ(readFileBytes(file("keep")), QByteArray("\x02\x00k2", 4));
  // Listed by name as stored: "Keep" became "keep" (on a file system that
  // ignores case the new file must survive the removal of the old name), the
  // stale section is gone, and no temporary file was left behind.
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  // entryList order is not fixed, so both lists are sorted before they are compared.
  names.sort();
  QStringList expected{"keep", "notes.txt", "tutorial.cne", "はじめに", "新しい節"};
  expected.sort();
  EXPECT_EQ(names, expected);
  EXPECT_EQ(readFileBytes(file("notes.txt")), "mine");
  EXPECT_EQ(readFileBytes(root.filePath("bin/victim")), "outside");
}

TEST_F(TutorialFolder, AnUnreadablePreviousOutlineStopsBeforeAnythingIsLost) {
  // With a folder where the previous outline should be, the write fails as NotAFile before any
  // section file is made, so nothing the old outline listed is lost.
  ASSERT_TRUE(QDir().mkpath(file("tutorial.cne")));  // a folder where the outline should be
  const FileStatus status = writeTutorialFolder({{"A", "a", 1, 2}}, folder);
  EXPECT_EQ(status.failure, FileFailure::NotAFile);
  EXPECT_FALSE(QFileInfo::exists(file("A")));
}

// The tutorial the build generated beside the program: what the program opens
// must be the source, entry for entry and byte for byte.
TEST(GeneratedTutorial, MatchesItsSource) {
  QList<TutorialEntry> entries;
  QString error;
  // CARNEA_TUTORIAL_SOURCE and CARNEA_TUTORIAL_DIR name the source file and the generated folder.
  ASSERT_TRUE(loadTutorialSource(QStringLiteral(CARNEA_TUTORIAL_SOURCE), entries, error)) << error.toStdString();
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_TRUE(checkTutorialEntries(entries).isEmpty());

  const QString folder = QStringLiteral(CARNEA_TUTORIAL_DIR);
  const char* rebuild =
      "; the generated tutorial differs from its source (was it edited by running the program? "
      "delete the folder and build the target carnea_tutorial_document)";
  MemoryOutline outline;
  ASSERT_TRUE(ReadOutlineFile(QDir(folder).filePath("tutorial.cne"), outline).ok()) << folder.toStdString();
  // The outline must list exactly the source's entry texts, in the same order.
  ASSERT_EQ(outline.texts(), textsOf(entries)) << rebuild;

  const DocumentFolder where{folder, QStringLiteral("tutorial.cne")};
  for (const TutorialEntry& entry : entries) {
    SectionRecord record;
    const FileStatus read = ReadSectionFile(entry.text, record, where);
    EXPECT_TRUE(read.ok()) << read.message().toStdString();
    EXPECT_EQ(record.text, entry.body) << entry.text.toStdString() << rebuild;
    QByteArray exact;
    // Comparing the text alone would miss trailing bytes left over from a longer earlier body. So
    // the file's size must also equal the size of the bytes BuildSectionBytes makes for the entry.
    ASSERT_TRUE(BuildSectionBytes(entry.text, entry.body, {}, exact).ok());
    EXPECT_EQ(QFileInfo(where.filePath(entry.text)).size(), exact.size()) << entry.text.toStdString() << rebuild;
  }
}

}  // namespace
