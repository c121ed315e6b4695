/*
 * Tests how a replace-all across sections keeps an undo store, and how that store restores
 * sections, refuses an undo or is removed. Each test writes sections into the document folder that
 * DocumentTest provides. It then applies a replacement through a ReplaceUndo whose store sits
 * under the data folder and is keyed by the document and a process id. The section bytes are
 * checked with snapshot() and hexOf. The store holds index.json plus numbered .old and .new copies
 * of each changed file. Other tests put links, plain files or damaged indexes where the store
 * should be, and check that nothing else is written or removed.
 */
#include "replaceundo.h"

#include "documenttest.h"
#include "fileio.h"
#include "replaceplan.h"
#include "sectionfile.h"
#include "testsupport.h"
#include "textmatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// 猫 and 犬 as the only text of a section, in code page 932.
const char* const kCat = "02 00 94 4C";
const char* const kDog = "02 00 8C A2";

// A document folder with its sections, and a data folder for the stores.
class ReplaceUndoTest : public DocumentTest {
protected:
  // Parent of every store folder, beside the document folder under root, so the tests can see what
  // is created there.
  QString base;

  void SetUp() override {
    DocumentTest::SetUp();
    base = root.filePath("data");
  }
  // Spaced hex of the whole file, bytes behind the record included, so a changed tail shows up in
  // a comparison.
  std::string hexOf(const QString& entry) const { return toHex(readFileBytes(doc.filePath(entry))); }
  // Each call builds a new ReplaceUndo for the same base, doc and id, so two objects made with one
  // id reach the same store; the sweep test checks stores this way after keeping them.
  ReplaceUndo store(qint64 processId = 100) const { return ReplaceUndo(base, doc, processId); }
  // Replaces every 猫 in the sections by the replacement.
  ReplaceOutcome replace(ReplaceUndo& undo, const QStringList& entries, const QString& replacement = "犬",
                         const WholeFileWriter& write = {}) const {
    // The plan covers only the given entries. A failed plan is reported through its first reason
    // but is still applied, so the test sees the outcome as well.
    const ReplacePlan plan = PlanReplaceAll({entries, doc, {}, {}}, TextMatcher(QStringLiteral("猫"), {}), replacement);
    EXPECT_TRUE(plan.ok()) << plan.failures.value(0).reason.toStdString();
    return ApplyReplacePlan(plan, doc, undo, write);
  }
};

TEST_F(ReplaceUndoTest, UndoRestoresByteForByteOrNamesTheChangedSections) {
  // A tail behind the record and a damaged file show that undo brings back the exact bytes rather
  // than text encoded again.
  writeFileBytes(doc.filePath("一"), fromHex("02 00 94 4C 41 42"));  // tail bytes behind the record
  writeFileBytes(doc.filePath("…二"), fromHex("03 00 94 4C 81"));    // damaged: a lead byte at the end
  section("三", "猫もいる");
  const QString before = snapshot();
  const QStringList entries{"一", "…二", "三"};

  ReplaceUndo undo = store();
  ASSERT_TRUE(replace(undo, entries, "子猫").done);
  EXPECT_TRUE(undo.available());
  EXPECT_TRUE(undo.storeFolder().startsWith(base));
  EXPECT_NE(snapshot(), before);
  // Another document has a store of its own.
  EXPECT_FALSE(ReplaceUndo(base, DocumentFolder{root.path(), "novel.cne"}, 100).available());

  // The undo is given the outline's entries. It restores all three, lists them in that order, and
  // removes the store folder.
  const ReplaceUndo::Result undone = undo.undo(doc, entries);
  ASSERT_TRUE(undone.done) << undone.failure.toStdString();
  EXPECT_EQ(undone.restoredSections, entries);
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(undo.available());
  EXPECT_FALSE(QFileInfo::exists(undo.storeFolder()));

  // One section changed since the replacement: nothing restored, that one named.
  ASSERT_TRUE(replace(undo, entries, "子猫").done);
  // The section whose entry text is "…二" is named "二" among the changed headings. Nothing is
  // written, and the store stays until discard.
  section("…二", "書き直した");
  const QString edited = snapshot();
  const ReplaceUndo::Result refused = undo.undo(doc, entries);
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.changedHeadings, QStringList{"二"});
  EXPECT_EQ(snapshot(), edited);
  EXPECT_TRUE(undo.available());
  undo.discard();
  EXPECT_FALSE(undo.available());
}

TEST_F(ReplaceUndoTest, WritesAndKeepsExactlyThePlannedBytes) {
  writeFileBytes(doc.filePath("a"), fromHex(kCat));
  // The bytes written are the planned ones, not the text encoded once more.
  SectionChange kept{"a", "犬", 1, true, fromHex(kCat), fromHex("02 00 8C A2 41 42")};
  // "b" did not exist before, so it is flagged false with empty before-bytes; the undo deletes it
  // rather than writing an empty file.
  SectionChange created{"b", "犬", 1, false, {}, fromHex(kDog)};
  ReplaceUndo undo = store(77);
  const ReplaceOutcome outcome = ApplyReplacePlan({{kept, created}, {}, 2}, doc, undo);
  ASSERT_TRUE(outcome.done) << outcome.failures.value(0).reason.toStdString();
  EXPECT_TRUE(outcome.undoKept);
  EXPECT_EQ(outcome.changedSections, (QStringList{"a", "b"}));
  EXPECT_EQ(hexOf("a"), "02 00 8C A2 41 42");
  EXPECT_EQ(hexOf("b"), kDog);

  // The store: named for the document folder and the running copy.
  EXPECT_TRUE(QFileInfo(undo.storeFolder()).fileName().contains(QRegularExpression("^replace-undo-[0-9a-f]{32}-77$")))
      << undo.storeFolder().toStdString();
  const QDir dir(undo.storeFolder());
  // The index is compact JSON with its keys in alphabetical order. Sections appear in plan order,
  // and their files are numbered by that order. The outline file name is recorded so that an undo
  // against another outline can be refused.
  EXPECT_EQ(readFileBytes(dir.filePath("index.json")).toStdString(),
            R"({"outline":"novel.cne","sections":[{"after":"0.new","before":"0.old","entry":"a","existed":true},)"
            R"({"after":"1.new","before":"1.old","entry":"b","existed":false}]})");
  // The .old copy of a file that did not exist is empty.
  for (const auto& [name, hex] :
       {std::pair{"0.old", kCat}, {"0.new", "02 00 8C A2 41 42"}, {"1.old", ""}, {"1.new", kDog}})
    EXPECT_EQ(toHex(readFileBytes(dir.filePath(name))), hex) << name;

  const ReplaceUndo::Result undone = undo.undo(doc, {"a", "b"});
  ASSERT_TRUE(undone.done) << undone.failure.toStdString();
  EXPECT_EQ(hexOf("a"), kCat);
  EXPECT_FALSE(QFileInfo::exists(doc.filePath("b")));
}

TEST_F(ReplaceUndoTest, EachRunningCopyHasItsOwnStore) {
  section("一", "猫");
  section("二", "猫");
  const QString before = snapshot();
  ReplaceUndo first = store(100);
  ASSERT_TRUE(replace(first, {"一", "二"}).done);
  const QString replaced = snapshot();

  // A second copy on the same folder that replaced nothing has nothing to
  // undo, and neither its undo nor its exit touches the first copy's store.
  ReplaceUndo second = store(200);
  EXPECT_FALSE(second.available());
  const ReplaceUndo::Result refused = second.undo(doc, {"一", "二"});
  EXPECT_FALSE(refused.done);
  EXPECT_FALSE(refused.failure.isEmpty());
  // Discarding the second store must leave the first one whole, which the later undo through the
  // first store proves.
  second.discard();
  EXPECT_EQ(snapshot(), replaced);
  EXPECT_EQ(hexOf("一"), kDog);

  EXPECT_TRUE(first.available());
  ASSERT_TRUE(first.undo(doc, {"一", "二"}).done);
  EXPECT_EQ(snapshot(), before);
}

#ifdef Q_OS_UNIX
// The id of a process that has ended.
qint64 endedProcessId() {
  // The child exits at once and the parent reaps it, so the returned id belongs to a process that
  // has ended.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(ReplaceUndoTest, SweepRemovesTheStoresOfEndedCopiesOnly) {
  section("一", "猫");
  const QList<SectionChange> changes{{"一", "犬", 1, true, fromHex(kCat), fromHex(kDog)}};
  // Four stores: an ended child, the id the sweep is told is its own, this test process, and id 1,
  // which is init's on Unix and so is running.
  const qint64 ended = endedProcessId(), own = 4242, running = ::getpid();
  // keep writes a store directly from the listed changes; no section file is touched.
  for (const qint64 pid : {ended, own, running, qint64(1)}) ASSERT_TRUE(store(pid).keep(changes, "novel.cne").ok());

  // The sweep removes the stores of ended processes and also the one bearing the caller's own id.
  ReplaceUndo::removeStoresOfEndedCopies(base, own);
  EXPECT_FALSE(QFileInfo::exists(store(ended).storeFolder()));
  EXPECT_FALSE(QFileInfo::exists(store(own).storeFolder()));  // left by an ended copy that had this id
  EXPECT_TRUE(store(running).available());
  EXPECT_TRUE(store(1).available());
}
#endif

TEST_F(ReplaceUndoTest, NothingIsWrittenOrRemovedThroughWhatStandsInTheStoresPlace) {
  section("一", "猫");
  // The data folder must exist so that a link or file can be placed at the store path inside it.
  ASSERT_TRUE(QDir(root.path()).mkpath("data"));
  ASSERT_TRUE(QDir(root.path()).mkdir("elsewhere"));
  // Files named as a store's, and unrelated to it.
  for (const char* name : {"index.json", "0.old", "1.new", "note.txt"})
    writeFileBytes(root.filePath("elsewhere/") + name, name);
  const QString before = snapshot();
  const QString beforeRoot = snapshotFolder(root.path());
  struct Case {
    const char* what;
    std::function<bool(const QString&)> place;
  } cases[] = {
      {"a link to a folder", [&](const QString& at) { return QFile::link(root.filePath("elsewhere"), at); }},
      {"a dangling link", [&](const QString& at) { return QFile::link(root.filePath("nowhere"), at); }},
      {"a file", [](const QString& at) { return QFile(at).open(QIODevice::WriteOnly); }},
  };
  for (const Case& c : cases) {
    ReplaceUndo undo = store();
    ASSERT_TRUE(c.place(undo.storeFolder())) << c.what;
    const QString placed = snapshotFolder(root.path());
    // Whatever stands at the store path counts as no store.
    EXPECT_FALSE(undo.available()) << c.what;
    // The replacement is refused before any section is written, because the undo copies cannot be
    // saved first.
    const ReplaceOutcome outcome = replace(undo, {"一"});
    EXPECT_FALSE(outcome.done) << c.what;
    EXPECT_FALSE(outcome.undoKept) << c.what;
    ASSERT_EQ(outcome.failures.size(), 1) << c.what;
    EXPECT_TRUE(outcome.failures[0].reason.startsWith("元に戻すための控えを保存できないため")) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
    undo.discard();
    EXPECT_FALSE(undo.undo(doc, {"一"}).done) << c.what;
    // Id 100 is this store's own id, which the sweep removes in the case of a real store. Here the
    // link or file placed at that path survives.
    ReplaceUndo::removeStoresOfEndedCopies(base, 100);
    EXPECT_EQ(snapshotFolder(root.path()), placed) << c.what;
    // Removing the link itself, not what it points to, restores the root exactly as it was before
    // the case.
    EXPECT_TRUE(QFile::remove(undo.storeFolder())) << c.what;
    EXPECT_EQ(snapshotFolder(root.path()), beforeRoot) << c.what;
  }
}

// Entries added after the replacement have names that fit the store's numbering, yet discard
// leaves them, and so the folder itself too.
TEST_F(ReplaceUndoTest, DiscardRemovesOnlyTheFilesItWrote) {
  section("一", "猫");
  section("二", "猫");
  ReplaceUndo undo = store();
  ASSERT_TRUE(replace(undo, {"一", "二"}).done);
  const QDir dir(undo.storeFolder());
  // Target of the link placed in the store; it must keep its text.
  writeFileBytes(root.filePath("outside"), "outside");
  writeFileBytes(dir.filePath("note.txt"), "note");
  ASSERT_TRUE(dir.mkdir("5.old"));
  writeFileBytes(dir.filePath("5.old/inner"), "inner");
  ASSERT_TRUE(QFile::link(root.filePath("outside"), dir.filePath("6.new")));

  undo.discard();
  EXPECT_FALSE(undo.available());
  EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"5.old", "6.new", "note.txt"}));
  EXPECT_EQ(readFileBytes(dir.filePath("5.old/inner")), "inner");
  EXPECT_EQ(readFileBytes(root.filePath("outside")), "outside");
}

TEST_F(ReplaceUndoTest, ADamagedStoreHasNothingToUndo) {
  section("一", "猫");
  section("二", "猫");
  // The outline file is given section bytes, so that an index entry pointing at it would be caught
  // by the snapshot if it were written.
  writeFileBytes(doc.filePath("novel.cne"), fromHex(kDog));  // the outline file, as if replaced
  // One section object of an index; its before file defaults to the first copy in the store.
  auto kept = [](const char* entry, const char* before = "0.old") {
    return QStringLiteral(R"({"entry":"%1","existed":true,"before":"%2","after":"0.new"})").arg(entry, before);
  };
  auto index = [](const QString& sections) { return R"({"outline":"novel.cne","sections":[)" + sections + "]}"; };
  struct Case {
    const char* what;
    QString index;  // null: no index at all
  } cases[] = {
      {"no index", QString()},
      {"not JSON", R"({"outline":"novel.cne","sec)"},
      {"a list", "[]"},
      {"no outline file name", "{\"sections\":[" + kept("一") + "]}"},
      {"an empty list", index("")},
      {"a wrong type", index(R"({"entry":"一","existed":"yes","before":"0.old","after":"0.new"})")},
      {"a kept file missing", index(kept("一", "7.old"))},
      {"a kept file outside the store", index(kept("一", "../0.old"))},
      {"the outline file", index(kept("novel.cne"))},
      {"a path", index(kept("../doc/一"))},
      {"one section twice", index(kept("一") + "," + kept("一"))},
  };
  // A real replacement gives a real store with 0.old, 0.new, 1.old and 1.new. Each case below then
  // overwrites only index.json.
  ReplaceUndo undo = store();
  ASSERT_TRUE(replace(undo, {"一", "二"}).done);
  const QString indexPath = QDir(undo.storeFolder()).filePath("index.json");
  const QString replaced = snapshot();
  for (const Case& c : cases) {
    if (c.index.isNull())
      QFile::remove(indexPath);
    else
      writeFileBytes(indexPath, c.index.toUtf8());
    EXPECT_FALSE(undo.available()) << c.what;
    // novel.cne is among the entries, so the refusal has to come from the index check and not from
    // the entry list.
    const ReplaceUndo::Result result = undo.undo(doc, {"一", "二", "novel.cne"});
    EXPECT_FALSE(result.done) << c.what;
    EXPECT_FALSE(result.failure.isEmpty()) << c.what;
    EXPECT_TRUE(result.restoredSections.isEmpty()) << c.what;
    EXPECT_EQ(snapshot(), replaced) << c.what;
  }
  // The same store with a sound index undoes.
  writeFileBytes(indexPath,
                 index(kept("一") + R"(,{"entry":"二","existed":true,"before":"1.old","after":"1.new"})").toUtf8());
  EXPECT_TRUE(undo.available());
  ASSERT_TRUE(undo.undo(doc, {"一", "二"}).done);
  EXPECT_EQ(hexOf("一"), kCat);
  EXPECT_EQ(hexOf("二"), kCat);
}

TEST_F(ReplaceUndoTest, UndoWritesOnlySectionsOfTheSameOutline) {
  section("一", "猫");
  section("メモ", "猫");
  ReplaceUndo undo = store();
  ASSERT_TRUE(replace(undo, {"一", "メモ"}).done);
  const QString replaced = snapshot();
  struct Case {
    const char* what;
    DocumentFolder folder;
    QStringList entries;
    const char* failure;
  } cases[] = {
      {"an entry not in the outline", doc, {"一"}, "次の見出しが目次にないため、元に戻せません。\n・メモ"},
      {"another outline file in the folder",
       {doc.folder, "other.cne"},
       {"一", "メモ"},
       "この控えは別の目次ファイル「novel.cne」での置換のものなので、元に戻せません。"},
  };
  for (const Case& c : cases) {
    const ReplaceUndo::Result result = undo.undo(c.folder, c.entries);
    EXPECT_FALSE(result.done) << c.what;
    EXPECT_EQ(result.failure.toStdString(), c.failure) << c.what;
    EXPECT_EQ(snapshot(), replaced) << c.what;
    EXPECT_TRUE(undo.available()) << c.what;
  }
  // Entries given in another order still match.
  ASSERT_TRUE(undo.undo(doc, {"メモ", "一"}).done);
  EXPECT_EQ(hexOf("メモ"), kCat);
}

TEST_F(ReplaceUndoTest, AWriteFailingMidwayPutsBackOrKeepsTheStore) {
  section("一", "猫");
  section("二", "猫");
  section("三", "猫");
  const QString before = snapshot();
  struct Case {
    const char* what;
    // Maps a file name to the 1-based count of the write of that file that fails.
    std::map<QString, int> failingWrite;  // file name: which write of it fails
    QStringList changed;                  // entry texts left holding the replaced text
    const char* message;
  } cases[] = {
      {"every file put back",
       {{"三", 1}},
       {},
       "置換できませんでした。ファイルは元のままです。\n"
       "・三：ファイル「三」に書き込めませんでした。\n（書き込みの失敗）"},
      {"a file that cannot be put back",
       {{"三", 1}, {"一", 2}},
       {"一"},
       "置換の途中で失敗しました。次の見出しは置換後の文のままです。\n・一\n「置換を元に戻す」で元に戻せます。\n\n"
       "・三：ファイル「三」に書き込めませんでした。\n（書き込みの失敗）\n"
       "・一：ファイル「一」に書き込めませんでした。\n（書き込みの失敗）"},
  };
  for (const Case& c : cases) {
    std::map<QString, int> writes;
    // Counts writes per file name. The chosen one fails with a detail text; the others go through
    // replaceFileAtomically.
    const WholeFileWriter write = [&](const QString& path, QByteArrayView bytes) {
      const QString name = QFileInfo(path).fileName();
      const auto failing = c.failingWrite.find(name);
      if (failing != c.failingWrite.end() && ++writes[name] == failing->second)
        return FileStatus::fail(FileFailure::WriteFailed, path, "書き込みの失敗");
      return replaceFileAtomically(path, bytes);
    };
    // Case one: "一" and "二" were written before "三" failed, and both are put back, so the store is
    // dropped. Case two: putting back "一", its second write, fails too, so "一" keeps 犬 and the
    // store stays.
    ReplaceUndo undo = store();
    const ReplaceOutcome outcome = replace(undo, {"一", "二", "三"}, "犬", write);
    EXPECT_FALSE(outcome.done) << c.what;
    EXPECT_EQ(outcome.changedSections, c.changed) << c.what;
    EXPECT_EQ(ReplaceOutcomeMessage(outcome).toStdString(), c.message) << c.what;
    EXPECT_EQ(hexOf("一"), c.changed.isEmpty() ? kCat : kDog) << c.what;
    EXPECT_EQ(hexOf("二"), kCat) << c.what;
    EXPECT_EQ(hexOf("三"), kCat) << c.what;
    // The store goes only when it is no longer the one copy of a file's text.
    EXPECT_EQ(outcome.undoKept, !c.changed.isEmpty()) << c.what;
    EXPECT_EQ(undo.available(), !c.changed.isEmpty()) << c.what;
    if (outcome.undoKept) {
      // An undo after the partial failure lists all three sections as restored, though only "一"
      // still held the replacement.
      const ReplaceUndo::Result undone = undo.undo(doc, {"一", "二", "三"});
      ASSERT_TRUE(undone.done) << c.what << undone.failure.toStdString();
      EXPECT_EQ(undone.restoredSections, (QStringList{"一", "二", "三"})) << c.what;
    }
    EXPECT_EQ(snapshot(), before) << c.what;
    EXPECT_FALSE(QFileInfo::exists(undo.storeFolder())) << c.what;
  }
}

TEST_F(ReplaceUndoTest, AnUndoFailingMidwayKeepsTheStore) {
  section("一", "猫");
  section("二", "猫");
  const QString before = snapshot();
  ReplaceUndo undo = store();
  ASSERT_TRUE(replace(undo, {"一", "二"}).done);
  // A read-only file is never written, even by the administrator.
  const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(doc.filePath("二"), readOnly));

  // "一" is restored, "二" is reported as still replaced, and the store is kept so that the undo can
  // be run again.
  const ReplaceUndo::Result failed = undo.undo(doc, {"一", "二"});
  EXPECT_FALSE(failed.done);
  EXPECT_TRUE(failed.changedHeadings.isEmpty());
  EXPECT_EQ(failed.restoredSections, QStringList{"一"});
  EXPECT_EQ(failed.replacedSections, QStringList{"二"});
  EXPECT_TRUE(failed.failure.startsWith("次の見出しは置換後の文のままです。もう一度元に戻すことができます。\n・二\n"))
      << failed.failure.toStdString();
  EXPECT_EQ(hexOf("一"), kCat);
  EXPECT_EQ(hexOf("二"), kDog);
  EXPECT_TRUE(undo.available());

  // The second undo accepts "一", which already holds its original bytes, and finishes with "二".
  ASSERT_TRUE(QFile::setPermissions(doc.filePath("二"), readOnly | QFile::WriteOwner));
  const ReplaceUndo::Result undone = undo.undo(doc, {"一", "二"});
  ASSERT_TRUE(undone.done) << undone.failure.toStdString();
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(undo.available());
}

}  // namespace
