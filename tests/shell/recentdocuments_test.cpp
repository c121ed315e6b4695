#include "recentdocuments.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The list kept in an INI file of the test; documents are empty files in the
// same folder, whose path is made canonical so that it compares as the list
// keeps it.
class Recent : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString base;
  QString ini;
  QString previousDir = QDir::currentPath();

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    base = QDir(dir.path()).canonicalPath();
    ini = base + "/recent.ini";
  }
  void TearDown() override { QDir::setCurrent(previousDir); }
  QString document(const QString& name) {
    const QString path = base + "/" + name;
    writeFileBytes(path, "");
    return path;
  }
};

TEST_F(Recent, KeepsEachDocumentOnceNewestFirst) {
  RecentDocuments recent(ini);
  const QString a = document("a.cne"), b = document("b.cne"), upper = document("A.cne");
  QDir().mkpath(base + "/sub");
  QFile::link(a, base + "/link.cne");

  recent.add(a);
  recent.add(b);
  EXPECT_EQ(recent.existing(), (QStringList{b, a}));

  // The same file named relatively and uncleanly is the same document, and
  // moves to the top.
  QDir::setCurrent(base + "/sub");
  recent.add("../sub/./../a.cne");
  EXPECT_EQ(recent.existing(), (QStringList{a, b}));

  // Names differing in case are other files, and a link is kept as it was
  // chosen, not as the file it leads to.
  recent.add(upper);
  recent.add(base + "/link.cne");
  EXPECT_EQ(recent.existing(), (QStringList{base + "/link.cne", upper, a, b}));

  recent.remove("../b.cne");
  EXPECT_EQ(recent.existing(), (QStringList{base + "/link.cne", upper, a}));
}

TEST_F(Recent, KeepsTheTenNewest) {
  RecentDocuments recent(ini);
  QStringList added;
  for (int i = 1; i <= 12; ++i) {
    added.prepend(document(QStringLiteral("%1.cne").arg(i)));
    recent.add(added.first());
  }
  EXPECT_EQ(recent.existing(), added.mid(0, 10));
  // The oldest went from the store, not only from the list shown.
  const QByteArray stored = readFileBytes(ini);
  EXPECT_FALSE(stored.contains("/1.cne")) << stored.toStdString();
  EXPECT_FALSE(stored.contains("/2.cne")) << stored.toStdString();
  recent.remove(added[0]);
  EXPECT_EQ(recent.existing(), added.mid(1, 9));
}

// A document on a stick that is not plugged in is not shown, but comes back
// with the stick; remove() drops it for good.
TEST_F(Recent, MissingFilesAreLeftOutUntilTheyAreBack) {
  RecentDocuments recent(ini);
  const QString a = document("a.cne"), b = document("b.cne");
  QDir().mkpath(base + "/folder.cne");
  recent.add(b);
  recent.add(a);
  recent.add(base + "/folder.cne");
  recent.add(base + "/never.cne");
  EXPECT_EQ(recent.existing(), (QStringList{a, b}));

  QFile::remove(b);
  EXPECT_EQ(recent.existing(), QStringList{a});
  document("b.cne");
  EXPECT_EQ(recent.existing(), (QStringList{a, b}));

  recent.remove(b);
  EXPECT_EQ(recent.existing(), QStringList{a});
}

// The list outlives the object and the program: a later one reads it back,
// also a single path with a comma in it and names in Japanese.
TEST_F(Recent, AnotherInstanceReadsTheListBack) {
  const QString comma = document("章1,2.cne");
  RecentDocuments(ini).add(comma);
  EXPECT_EQ(RecentDocuments(ini).existing(), QStringList{comma});

  const QString other = document("小説 & 詩.cne");
  RecentDocuments(ini).add(other);
  EXPECT_EQ(RecentDocuments(ini).existing(), (QStringList{other, comma}));

  RecentDocuments(ini).remove(other);
  RecentDocuments(ini).remove(comma);
  EXPECT_EQ(RecentDocuments(ini).existing(), QStringList());
}

// The settings file as written, byte for byte: the group "recent" holds one
// list, UTF-8, each path once. The files need not exist to be kept.
TEST_F(Recent, StoresOneListInTheGroupRecent) {
  RecentDocuments recent(ini);
  recent.add("/home/writer/novel/novel.cne");
  recent.add("/媒体/USB/論文.cne");
  recent.add("/home/writer/novel/novel.cne");
  // [recent]\nfiles=/home/writer/novel/novel.cne, /媒体/USB/論文.cne\n
  EXPECT_EQ(toHex(readFileBytes(ini)),
            "5B 72 65 63 65 6E 74 5D 0A 66 69 6C 65 73 3D 2F 68 6F 6D 65 2F 77 72 69 74 65 72 2F 6E 6F 76 65 6C 2F "
            "6E 6F 76 65 6C 2E 63 6E 65 2C 20 2F E5 AA 92 E4 BD 93 2F 55 53 42 2F E8 AB 96 E6 96 87 2E 63 6E 65 0A");
}

// A list edited by hand or by an older program: relative paths (they would
// follow the open document's folder), repeats and unclean paths are made sound.
TEST_F(Recent, AHandEditedListIsMadeSound) {
  const QString a = document("a.cne"), b = document("b.cne");
  writeFileBytes(ini, ("[recent]\nfiles=a.cne, " + a + ", " + base + "/x/../b.cne, " + a + ", , b.cne\n").toUtf8());
  QDir::setCurrent(base);
  RecentDocuments recent(ini);
  EXPECT_EQ(recent.existing(), (QStringList{a, b}));
  recent.add(b);
  EXPECT_EQ(recent.existing(), (QStringList{b, a}));
}

TEST(RecentMenuCaption, NumbersEscapesAndShortens) {
  const struct Case {
    int index;
    const char* path;
    const char* caption;
  } cases[] = {
      {0, "/home/writer/novel/novel.cne", "&1 novel.cne  (/home/writer/novel)"},
      {8, "/home/writer/novel/novel.cne", "&9 novel.cne  (/home/writer/novel)"},
      {9, "/home/writer/novel/novel.cne", "&0 novel.cne  (/home/writer/novel)"},
      {10, "/home/writer/novel/novel.cne", "novel.cne  (/home/writer/novel)"},
      {0, "/論文.cne", "&1 論文.cne  (/)"},
      // '&' shows as itself, and is no accelerator.
      {1, "/home/R&D/A&B.cne", "&2 A&&B.cne  (/home/R&&D)"},
      // A long folder keeps its first and as many last folders as fit.
      {2, "/home/writer/documents/2026/thesis/chapters/draft/thesis.cne",
       "&3 thesis.cne  (/home/…/2026/thesis/chapters/draft)"},
      // Never a name cut in two: the last folder stays whole, however long.
      {3, "/home/writer/a-folder-name-longer-than-the-whole-caption-width/x.cne",
       "&4 x.cne  (/home/…/a-folder-name-longer-than-the-whole-caption-width)"},
      // Long, but with nothing in the middle to leave out.
      {4, "/a-folder-name-longer-than-the-whole-caption/width/x.cne",
       "&5 x.cne  (/a-folder-name-longer-than-the-whole-caption/width)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(recentMenuCaption(c.index, QString::fromUtf8(c.path)), QString::fromUtf8(c.caption));
  }
}

}  // namespace
