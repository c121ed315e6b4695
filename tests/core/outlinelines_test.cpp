/*
 * Checks that ReadAllOutlineLines splits a file at CR, LF or CR LF, keeping empty lines and a last
 * line with no line end. It also checks that a failed read returns no entries, the failure kind,
 * the index of the line that stopped it and the file path. Finally, it follows a symbolic link and
 * reports a missing file with failedLine at -1.
 */
#include "outlinelines.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OutlineLines, ReadsEveryLineOrNamesTheLineThatStopsIt) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString path = root.filePath("thesis.cne");
  struct Case {
    const char* what;
    QByteArray bytes;
    FileFailure failure;
    int failedLine;
    QStringList entries;
  } cases[] = {
      {"every kind of line end, and a last line without one",
       fromHex("41 0D 42 0A 0D 0A 43"),
       FileFailure::None,
       -1,
       {"A", "B", "", "C"}},
      {"lone CRs before the damage end lines too", fromHex("41 0D 42 0D 0A 81 20"), FileFailure::Damaged, 2, {}},
      {"a line one byte too long",
       "A\r\nB\r\n" + QByteArray(OutlineLines::kMaxLineBytes + 1, 'x'),
       FileFailure::TooLong,
       2,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(path, c.bytes);
    const OutlineLines read = ReadAllOutlineLines(path);
    EXPECT_EQ(read.status.failure, c.failure);
    EXPECT_EQ(read.failedLine, c.failedLine);
    EXPECT_EQ(read.entries, c.entries);
    if (!read.ok()) {
      EXPECT_EQ(read.status.name, path);
    }
  }

  // A file the user names may be a link.
  writeFileBytes(path, "A\r\n");
  ASSERT_TRUE(QFile::link(path, root.filePath("link.cne")));
  EXPECT_EQ(ReadAllOutlineLines(root.filePath("link.cne")).entries, QStringList{"A"});

  const OutlineLines missing = ReadAllOutlineLines(root.filePath("none.cne"));
  EXPECT_EQ(missing.status.failure, FileFailure::Missing);
  EXPECT_EQ(missing.status.name, root.filePath("none.cne"));
  EXPECT_EQ(missing.failedLine, -1);
}

}  // namespace
