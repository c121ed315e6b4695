/*
 * Checks that DeletedSections keeps a deleted entry's section file in a per-user store and can
 * give it back. The store is the folder "deleted-<key>" under the data folder, and the key comes
 * from the outline file's path. Each kept file becomes "<id>.section", holding its bytes
 * unchanged, beside an "<id>.json" sidecar that names the time, the document and the entry. list
 * reads the sidecars with the latest first. bringBack moves a file back to the document and
 * removes the pair, and removeExpired sweeps every store under the data folder. kept wraps keep
 * and checks that the call worked.
 */
#include "deletedsections.h"

#include "documenttest.h"
#include "recoveryfile.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// 猫 with two bytes behind the record, left by a longer text: they go into
// the store and come back with it.
const char* const kCatWithTail = "02 00 94 4C 41 42";
// A record with nothing behind it and bytes unlike kCatWithTail, so a test can tell which file is
// at a name.
const char* const kDog = "02 00 8C A2";

// A fixed moment, milliseconds included, passed to keep so the sidecar's deletedAt and the list
// order are the same on every run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);

class DeletedSectionsTest : public DocumentTest {
protected:
  QString data;  // the per-user data folder
  // Full path of the document's outline file. Together with data, it picks the store.
  QString outline;

  void SetUp() override {
    DocumentTest::SetUp();
    data = root.filePath("data");
    outline = QDir(doc.folder).filePath(doc.outlineFileName);
  }
  // Each call builds a new object. The store lives on disk, so every instance made here sees the
  // same kept files.
  DeletedSections store() const { return DeletedSections(data, outline); }
  void file(const QString& entry, const char* hex) { writeFileBytes(doc.filePath(entry), fromHex(hex)); }
  std::string hexOf(const QString& entry) const { return toHex(readFileBytes(doc.filePath(entry))); }
  // Keeps the entry's file, which must work.
  QString kept(DeletedSections& deleted, const QString& entry, const QDateTime& at = kNow) {
    // Starts empty, so the check below proves that keep set it.
    QString id;
    const FileStatus s = deleted.keep(entry, doc, &id, at);
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    EXPECT_FALSE(id.isEmpty());
    return id;
  }
};

TEST_F(DeletedSectionsTest, KeepAndBringBackMoveTheFileByteForByte) {
  file("……第2節", kCatWithTail);
  file("一", kDog);
  DeletedSections deleted = store();
  const QString id = kept(deleted, "……第2節");
  EXPECT_FALSE(QFileInfo::exists(doc.filePath("……第2節")));
  EXPECT_EQ(hexOf("一"), kDog);

  // The store is keyed as the document's recovery copy.
  const QString key = QFileInfo(RecoveryFilePath(data, outline)).completeBaseName().mid(9);
  // The recovery file's name, less its first nine characters, is the same key that DocumentKey
  // gives and that the store folder ends in.
  EXPECT_EQ(key, DocumentKey(outline));
  EXPECT_EQ(deleted.folder(), QDir(data).filePath("deleted-" + key));
  const QDir folder(deleted.folder());
  // Hidden files are listed as well, so the check would catch a leftover temporary file beside the
  // pair.
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), (QStringList{id + ".json", id + ".section"}));
  EXPECT_EQ(toHex(readFileBytes(folder.filePath(id + ".section"))), kCatWithTail);
  // The sidecar is indented by four spaces, has its keys in alphabetical order and ends in a
  // newline. deletedAt keeps the milliseconds of kNow.
  EXPECT_EQ(readFileBytes(folder.filePath(id + ".json")).toStdString(),
            "{\n"
            "    \"deletedAt\": \"2026-03-04T05:06:07.089Z\",\n"
            "    \"document\": \"" +
                outline.toStdString() +
                "\",\n"
                "    \"entry\": \"……第2節\"\n"
                "}\n");
  // bytes returns an empty result for an unknown id, and otherwise the stored bytes, tail
  // included.
  ASSERT_TRUE(deleted.bytes(id));
  EXPECT_EQ(toHex(*deleted.bytes(id)), kCatWithTail);

  // After a bring-back, the pair is gone, and the store folder is removed once it holds nothing.
  const FileStatus back = deleted.bringBack(id, "……第2節", doc);
  ASSERT_TRUE(back.ok()) << back.message().toStdString();
  EXPECT_EQ(hexOf("……第2節"), kCatWithTail);
  EXPECT_TRUE(deleted.list().isEmpty());
  EXPECT_FALSE(deleted.bytes(id));
  EXPECT_FALSE(QFileInfo::exists(deleted.folder()));

  // Once back, the store holds it no more.
  EXPECT_EQ(deleted.bringBack(id, "……第2節", doc).failure, FileFailure::Missing);
}

TEST_F(DeletedSectionsTest, BringBackRefusesOtherBytesAtTheNameAndTakesTheSameBytes) {
  file("……第2節", kCatWithTail);
  DeletedSections deleted = store();
  const QString id = kept(deleted, "……第2節");

  // Another text now sits at the entry's name, so bringing the kept file back would overwrite it.
  file("……第2節", kDog);
  const QString documentBefore = snapshot(), storeBefore = snapshotFolder(deleted.folder());
  const FileStatus refused = deleted.bringBack(id, "……第2節", doc);
  // The refusal changes nothing in either the document folder or the store, and the kept entry
  // stays listed.
  EXPECT_EQ(refused.failure, FileFailure::WriteFailed);
  EXPECT_EQ(refused.name, "……第2節");
  EXPECT_TRUE(refused.message().contains("中身の違うファイル")) << refused.message().toStdString();
  EXPECT_EQ(snapshot(), documentBefore);
  EXPECT_EQ(snapshotFolder(deleted.folder()), storeBefore);
  EXPECT_EQ(deleted.list().size(), 1);

  // The same bytes there already: taken as the file brought back.
  file("……第2節", kCatWithTail);
  // Identical bytes at the name count as already brought back, and the store drops its copy.
  const FileStatus same = deleted.bringBack(id, "……第2節", doc);
  ASSERT_TRUE(same.ok()) << same.message().toStdString();
  EXPECT_EQ(hexOf("……第2節"), kCatWithTail);
  EXPECT_TRUE(deleted.list().isEmpty());
}

TEST_F(DeletedSectionsTest, AFileThatCannotBeTakenStaysInTheDocumentAndTheStoreKeepsNothing) {
  DeletedSections deleted = store();
  // Preset so the check below proves that a failed keep clears the id.
  QString id = "old";
  const FileStatus missing = deleted.keep("無い", doc, &id, kNow);
  EXPECT_EQ(missing.failure, FileFailure::Missing);
  EXPECT_TRUE(id.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(deleted.folder()));

  // A document folder the user may not change: the file cannot be deleted.
  file("一", kDog);
  // Root and data are fully open, so only the document folder's own permissions can stop the
  // delete.
  const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                 QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(root.path(), all));
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(QFile::setPermissions(data, all));
  // Without write permission the document folder lets no entry be created or deleted.
  ASSERT_TRUE(QFile::setPermissions(doc.folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
  FileStatus refused;
  bool folderTakesFiles;
  {
    WithoutAdministratorRights asUser;
    // If a probe file still opens here, this user can write to read-only folders. keep is then not
    // tried, and the test skips.
    folderTakesFiles = QTemporaryFile(QDir(doc.folder).filePath("probe-XXXXXX")).open();
    if (!folderTakesFiles) refused = deleted.keep("一", doc, &id, kNow);
  }
  // Write permission is restored before any skip or check, so the temporary folder can still be
  // removed afterwards.
  QFile::setPermissions(doc.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (folderTakesFiles) GTEST_SKIP() << "this user may change read-only folders";
  // The original file stays, and the store is never created: a keep whose delete fails leaves no
  // copy behind.
  EXPECT_EQ(refused.failure, FileFailure::DeleteFailed);
  EXPECT_EQ(refused.name, "一");
  EXPECT_TRUE(id.isEmpty());
  EXPECT_EQ(hexOf("一"), kDog);
  EXPECT_TRUE(deleted.list().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(deleted.folder()));
}

TEST_F(DeletedSectionsTest, TwoDocumentsKeepApart) {
  file("一", kDog);
  file("二", kCatWithTail);
  DeletedSections first = store();
  // Another outline file in the same folder is another document.
  DeletedSections second(data, QDir(doc.folder).filePath("other.cne"));
  // Two outline files in one folder get separate stores.
  EXPECT_NE(first.folder(), second.folder());
  const QString one = kept(first, "一");
  // One second later than the first keep, so the two times differ.
  kept(second, "二", kNow.addSecs(1));

  ASSERT_EQ(first.list().size(), 1);
  EXPECT_EQ(first.list()[0].entryText, "一");
  ASSERT_EQ(second.list().size(), 1);
  EXPECT_EQ(second.list()[0].entryText, "二");
  // One store's id means nothing to the other.
  EXPECT_EQ(second.bringBack(one, "一", doc).failure, FileFailure::Missing);
  // A bring-back in the wrong store wrote nothing into the document.
  EXPECT_FALSE(QFileInfo::exists(doc.filePath("一")));
}

TEST_F(DeletedSectionsTest, ListsTheLatestFirstAndKeepsEveryDeleteOfOneEntryText) {
  DeletedSections deleted = store();
  const QDateTime earlier = kNow.addSecs(-3600);
  file("一", kDog);
  // The same entry text is kept twice, an hour and a minute ago, with different bytes. Both copies
  // stay.
  const QString firstOne = kept(deleted, "一", earlier);
  file("一", kCatWithTail);
  const QString secondOne = kept(deleted, "一", kNow.addSecs(-60));
  // Two deletes in the same moment: the later lists first.
  file("…二", "");
  // An empty file can be kept too, and it lists with size 0.
  const QString two = kept(deleted, "…二");
  file("三", kDog);
  const QString three = kept(deleted, "三");
  // two and three share kNow, yet every id differs.
  EXPECT_EQ(QSet<QString>({firstOne, secondOne, two, three}).size(), 4);

  // Neither a damaged sidecar, nor one whose file is gone, nor a file of
  // someone else's is listed.
  const QDir folder(deleted.folder());
  // A sidecar that is not JSON hides its section file from the list.
  writeFileBytes(folder.filePath("20260101T000000000-1.json"), "{ not json");
  writeFileBytes(folder.filePath("20260101T000000000-1.section"), fromHex(kDog));
  // A sidecar with no section file beside it is not listed either.
  writeFileBytes(folder.filePath("20260102T000000000-1.json"),
                 R"({"deletedAt":"2026-01-02T00:00:00.000Z","document":"","entry":"四"})");
  // A file that is neither a sidecar nor a section file is ignored.
  writeFileBytes(folder.filePath("notes.txt"), "x");

  const QList<DeletedSection> list = deleted.list();
  // The sizes are whole file sizes with the count included: 4 for kDog, 6 for kCatWithTail, 0 for
  // the empty file.
  const struct {
    QString id, entry;
    QDateTime at;
    qint64 size;
  } expected[] = {
      {three, "三", kNow, 4},
      {two, "…二", kNow, 0},
      {secondOne, "一", kNow.addSecs(-60), 6},
      {firstOne, "一", earlier, 4},
  };
  ASSERT_EQ(list.size(), qsizetype(std::size(expected)));
  for (qsizetype i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].id, expected[i].id);
    EXPECT_EQ(list[i].entryText, expected[i].entry);
    EXPECT_EQ(list[i].deletedAt, expected[i].at);
    EXPECT_EQ(list[i].size, expected[i].size);
  }
  // Each delete of 一 still returns its own bytes.
  EXPECT_EQ(toHex(*deleted.bytes(firstOne)), kDog);
  EXPECT_EQ(toHex(*deleted.bytes(secondOne)), kCatWithTail);
}

TEST_F(DeletedSectionsTest, IdsOutsideTheStoreAreNotTaken) {
  file("一", kDog);
  DeletedSections deleted = store();
  kept(deleted, "一");
  // A file beside the store that a crafted id would reach.
  writeFileBytes(QDir(data).filePath("x.section"), fromHex(kDog));
  // These ids are empty, climb out of the store or name a path. "../x" would reach data/x.section
  // from the store folder. None of them is read or brought back, and 二 is never created.
  for (const QString id : {"", "../x", "x", "/etc/passwd", "20260304T050607089-1/../../x"}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_FALSE(deleted.bytes(id));
    EXPECT_EQ(deleted.bringBack(id, "二", doc).failure, FileFailure::Missing);
  }
  EXPECT_FALSE(QFileInfo::exists(doc.filePath("二")));
  // The real kept entry is untouched by the refused ids.
  EXPECT_EQ(deleted.list().size(), 1);
}

TEST_F(DeletedSectionsTest, RemoveExpiredTakesWhatIsOlderThanThirtyDaysAndNothingElse) {
  DeletedSections deleted = store();
  DeletedSections other(data, QDir(doc.folder).filePath("other.cne"));
  // All the times below are set relative to now, a hundred days past kNow.
  const QDateTime now = kNow.addDays(100);
  file("29", kDog);
  const QString young = kept(deleted, "29", now.addDays(-29));
  file("30", kDog);
  const QString exactly = kept(deleted, "30", now.addDays(-30));
  file("31", kDog);
  kept(deleted, "31", now.addDays(-31));
  file("31", kDog);
  kept(other, "31", now.addDays(-31));
  // The other per-user files beside the stores.
  ASSERT_TRUE(WriteRecoveryFile(RecoveryFilePath(data, outline), {outline, "一", "書きかけ"}).ok());
  // A store-like folder and a loose file, each holding a section file without a sidecar, beside
  // the real stores.
  ASSERT_TRUE(QDir(data).mkpath("deleted-mine"));
  writeFileBytes(QDir(data).filePath("deleted-mine/20000101T000000000-1.section"), fromHex(kDog));
  writeFileBytes(QDir(data).filePath("20000101T000000000-1.section"), fromHex(kDog));
  const QString recoveryBefore = QString::fromUtf8(readFileBytes(RecoveryFilePath(data, outline)));

  // Only items older than thirty days are removed. Exactly thirty days is kept. The count covers
  // every store, one item each here.
  EXPECT_EQ(DeletedSections::removeExpired(data, now), 2);
  QStringList ids;
  for (const DeletedSection& s : deleted.list()) ids << s.id;
  EXPECT_EQ(ids, (QStringList{young, exactly}));
  // The other store held only an expired item, so its folder is gone.
  EXPECT_FALSE(QFileInfo::exists(other.folder()));
  // The recovery file and the other files beside the stores are left as they were.
  EXPECT_EQ(QString::fromUtf8(readFileBytes(RecoveryFilePath(data, outline))), recoveryBefore);
  EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath("deleted-mine/20000101T000000000-1.section")));
  EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath("20000101T000000000-1.section")));

  // A second sweep finds nothing more.
  EXPECT_EQ(DeletedSections::removeExpired(data, now), 0);
}

}  // namespace
