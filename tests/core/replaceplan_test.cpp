// The replacement of every match in every section: its plan and its writing.

#include "replaceplan.h"

#include "documenttest.h"
#include "replaceundo.h"
#include "textmatcher.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST_F(DocumentSearch, ReplaceKeepsTailBytesAndTakesTheEditorsText) {
  // A record of 4 bytes with 3 bytes behind it, left by a longer text: the
  // new record of 6 bytes covers two of them, and the last stays.
  writeFileBytes(doc.filePath("章"), fromHex("04 00 94 4C 82 AA 58 59 5A"));
  // The saved file holds 保存済みの文, but the document passes 猫～ as the editor's text for 編集中, and that
  // text is the one that gets replaced.
  section("編集中", "保存済みの文");
  ReplaceUndo undo(undoBase.path(), doc);
  const ReplacePlan plan =
      PlanReplaceAll(document({"章", "編集中", "無関係"}, "編集中", "猫～"), TextMatcher(QStringLiteral("猫"), {}),
                     QStringLiteral("犬〜"));  // typed as the JIS wave dash, saved as code page 932's
  // value(0) gives an empty failure when the list is empty, so the message can be built either
  // way.
  ASSERT_TRUE(plan.ok()) << plan.failures.value(0).reason.toStdString();
  EXPECT_EQ(plan.changes.size(), 2);
  EXPECT_EQ(plan.matches, 2);
  const ReplaceOutcome outcome = ApplyReplacePlan(plan, doc, undo);
  ASSERT_TRUE(outcome.done);
  // 無関係 has no match, so it is neither rewritten nor listed.
  EXPECT_EQ(outcome.changedSections, (QStringList{"章", "編集中"}));
  EXPECT_EQ(toHex(bytesOf("章")), toHex(fromHex("06 00 8C A2 81 60 82 AA 5A")));
  // The new record of 6 bytes, with its 06 00 length, is shorter than the saved one of 12, so the
  // last 6 bytes of the saved text stay behind it.
  EXPECT_EQ(toHex(bytesOf("編集中")), toHex(fromHex("06 00 8C A2 81 60 81 60 82 DD 82 CC 95 B6")))
      << "the editor's text, then the tail of the saved one";
}

TEST_F(DocumentSearch, AllOrNothing) {
  section("一", "猫");
  section("二", "猫");
  // Replacing each 猫 with 猫猫 doubles 32767 characters of two bytes each: 32767 × 2 × 2 = 131,068
  // bytes, past the 65,535 a record can hold.
  section("三", QString(32767, u'猫'));
  section("四", "猫");
  // A folder named 五 stands where the section's file would be.
  ASSERT_TRUE(QDir(doc.folder).mkdir("五"));
  // One snapshot serves every case, since a failed plan must leave the files untouched and record
  // nothing to undo.
  const QString before = snapshot();
  ReplaceUndo undo(undoBase.path(), doc);
  struct Case {
    const char* what;
    SearchedDocument document;
    QString replacement;
    QList<ReplaceFailure> failures;
  } cases[] = {
      {"an over-long section",
       document({"一", "三", "四"}),
       "猫猫",
       {{"三", QStringLiteral("「三」の本文が長すぎます（131,068 バイト）。1 つの項目に保存できるのは 65,535 "
                              "バイトまでです。")}}},
      {"a character code page 932 cannot hold, typed in the editor",
       document({"一", "二"}, "二", "猫é"),
       "犬",
       {{"二",
         QStringLiteral("「é」(U+00E9) は保存できない文字です（「二」の 2 文字目）。別の文字に置き換えてください。")}}},
      {"a folder in the place of the file, its text in the editor: named by its entry text, not its path",
       document({"一", "五"}, "五", "猫"),
       "犬",
       {{"五", QStringLiteral("「五」はファイルではありません（フォルダなどが同じ名前で置かれています）。")}}},
  };
  for (const Case& c : cases) {
    const ReplacePlan plan = PlanReplaceAll(c.document, TextMatcher(QStringLiteral("猫"), {}), c.replacement);
    EXPECT_EQ(plan.failures.size(), c.failures.size()) << c.what;
    for (qsizetype i = 0; i < qMin(plan.failures.size(), c.failures.size()); ++i) {
      EXPECT_EQ(plan.failures[i].heading, c.failures[i].heading) << c.what;
      EXPECT_EQ(plan.failures[i].reason.toStdString(), c.failures[i].reason.toStdString()) << c.what;
    }
    // The sections without a problem in each case are not written either.
    EXPECT_FALSE(ApplyReplacePlan(plan, doc, undo).done) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
    EXPECT_FALSE(undo.available()) << c.what;
  }

  // A file changed after the plan was made: nothing is written either.
  const ReplacePlan plan = PlanReplaceAll(document({"一", "二"}), TextMatcher(QStringLiteral("猫"), {}), "犬");
  ASSERT_TRUE(plan.ok());
  // Rewriting 二 after planning makes its file differ from what the plan read, so applying fails on
  // 二, and 一 stays as it was too.
  section("二", "猫が来た");
  const QString changed = snapshot();
  const ReplaceOutcome outcome = ApplyReplacePlan(plan, doc, undo);
  EXPECT_FALSE(outcome.done);
  ASSERT_EQ(outcome.failures.size(), 1);
  EXPECT_EQ(outcome.failures[0].heading, "二");
  EXPECT_EQ(snapshot(), changed);
}

TEST_F(DocumentSearch, ReadOnlySectionWritesNothing) {
  section("一", "猫");
  section("二", "猫");
  // Read-only permissions on 二 are caught while planning, so 一 is not written either.
  ASSERT_TRUE(QFile::setPermissions(doc.filePath("二"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const QString before = snapshot();
  const ReplacePlan plan = PlanReplaceAll(document({"一", "二"}), TextMatcher(QStringLiteral("猫"), {}), "犬");
  ASSERT_EQ(plan.failures.size(), 1);
  EXPECT_EQ(plan.failures[0], (ReplaceFailure{"二", "ファイル「二」は読み取り専用のため、書き込めません。"}));
  ReplaceUndo undo(undoBase.path(), doc);
  EXPECT_FALSE(ApplyReplacePlan(plan, doc, undo).done);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
