// carnea-count as its users meet it: the real process, its exit status, its
// standard output and its standard error.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// 第一章 (ruby, one line), …節 at level 1 (a damaged byte and a page break:
// あ, the break, い) and an entry whose text names no file (A"B\C), counted
// as empty.
class CarneaCount : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString outline;

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    outline = root.filePath("thesis.cne");
    writeFileBytes(outline, fromHex("91 E6 88 EA 8F CD 0D 0A 81 63 90 DF 0D 0A 41 22 42 5C 43 0D 0A"));
    writeFileBytes(root.filePath("第一章"), fromHex("1A 00 8C E1 94 79 82 CD 81 62 94 4C 81 73 82 CB 82 B1 81 74 82 C5 "
                                                    "82 A0 82 E9 81 42"));
    writeFileBytes(root.filePath("…節"), fromHex("17 00 82 A0 FF 0D 0A 81 6D 81 94 89 FC 83 79 81 5B 83 57 81 6E 0D 0A "
                                                 "82 A2"));
  }

  Finished run(const QStringList& args) {
    QProcess process;
    process.setProgram(QStringLiteral(CARNEA_COUNT_EXE));
    process.setArguments(args);
    process.setWorkingDirectory(QDir::tempPath());
    process.start();
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }
};

TEST_F(CarneaCount, PlainRows) {
  const Finished done = run({outline});
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out,
            "第一章\t文字数 8\t行数 1\t0枚1行\n"
            "  節\t文字数 3\t行数 21\t1枚1行\n"
            "A\"B\\C\t文字数 0\t行数 0\t0枚0行\n"
            "合計\t文字数 11\t行数 21\t1枚1行\t提出 2枚\n");
  EXPECT_EQ(done.err, "");

  // Another grid adds the 400-character equivalent.
  const Finished wide = run({"--grid", "40x30", outline});
  EXPECT_EQ(wide.exitCode, 0);
  EXPECT_TRUE(wide.out.endsWith("合計\t文字数 11\t行数 31\t1枚1行\t提出 2枚\t400字詰め換算 4枚\n"))
      << wide.out.toStdString();
}

TEST_F(CarneaCount, Json) {
  const Finished done = run({"--json", outline});
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out,
            "{\"grid\":[20,20],\"kinsoku\":\"weak\",\"hang\":1,\"halfwidth\":\"one\",\"entries\":["
            "{\"entry\":\"第一章\",\"level\":0,\"chars\":8,\"chars_all\":8,\"lines\":1},"
            "{\"entry\":\"…節\",\"level\":1,\"chars\":3,\"chars_all\":3,\"lines\":21},"
            "{\"entry\":\"A\\\"B\\\\C\",\"level\":0,\"chars\":0,\"chars_all\":0,\"lines\":0}],"
            "\"total\":{\"chars\":11,\"chars_all\":11,\"lines\":21,\"sheets\":1,\"rest_lines\":1,"
            "\"sheets_to_submit\":2}}\n");

  const Finished options =
      run({"--json", "--grid=10x5", "--kinsoku", "strong", "--hang", "2", "--halfwidth", "pair", outline});
  EXPECT_EQ(options.exitCode, 0);
  EXPECT_TRUE(
      options.out.startsWith("{\"grid\":[10,5],\"kinsoku\":\"strong\",\"hang\":2,\"halfwidth\":\"pair\",\"entries\":["))
      << options.out.toStdString();
  // 第一章 fills one line of ten; …節: あ, then a page break at 5 lines, い.
  EXPECT_TRUE(
      options.out.endsWith("\"total\":{\"chars\":11,\"chars_all\":11,\"lines\":6,\"sheets\":1,"
                           "\"rest_lines\":1,\"sheets_to_submit\":2}}\n"))
      << options.out.toStdString();

  // The values are taken in any letter case.
  const Finished upper =
      run({"--json", "--grid=10X5", "--kinsoku", "STRONG", "--hang", "2", "--halfwidth", "Pair", outline});
  EXPECT_EQ(upper.exitCode, 0);
  EXPECT_EQ(upper.out, options.out);
}

TEST_F(CarneaCount, UnreadableOutlineOrSectionStops) {
  const Finished missing = run({root.filePath("none.cne")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.startsWith("carnea-count: 目次ファイル「")) << missing.err.toStdString();
  EXPECT_EQ(missing.err.count(u'\n'), 1);

  // A section file that is a link is never followed.
  QFile::remove(root.filePath("第一章"));
  ASSERT_TRUE(QFile::link(root.filePath("…節"), root.filePath("第一章")));
  const Finished link = run({outline});
  EXPECT_EQ(link.exitCode, 1);
  EXPECT_EQ(link.out, "");
  EXPECT_TRUE(link.err.startsWith("carnea-count: 項目「第一章」の本文を読み込めません。")) << link.err.toStdString();
  EXPECT_EQ(link.err.count(u'\n'), 1);

  // A missing section counts as empty, as the editor shows it.
  QFile::remove(root.filePath("第一章"));
  const Finished empty = run({outline});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(empty.out.startsWith("第一章\t文字数 0\t行数 0\t0枚0行\n")) << empty.out.toStdString();
}

TEST_F(CarneaCount, UsageErrors) {
  const QStringList cases[] = {
      {},
      {outline, outline},
      {"--grid", "0x20", outline},
      {"--grid", "20x1001", outline},
      {"--grid", "20", outline},
      {"--grid", "+20x20", outline},
      {"--kinsoku", "none", outline},
      {"--hang", "3", outline},
      {"--halfwidth", "two", outline},
      {"--frobnicate", outline},
      {outline, "--hang"},
  };
  for (const QStringList& args : cases) {
    const Finished done = run(args);
    EXPECT_EQ(done.exitCode, 2) << args.join(u' ').toStdString();
    EXPECT_EQ(done.out, "");
    EXPECT_TRUE(done.err.contains("使い方: carnea-count")) << args.join(u' ').toStdString();
  }
}

}  // namespace
