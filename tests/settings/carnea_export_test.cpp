// carnea-export as its users meet it: the real process, its exit status, its
// standard output and its standard error.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The result of one run. Output and error are kept as raw bytes so that exported text can be
// compared byte for byte; errText decodes standard error as UTF-8 for message checks.
struct Finished {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  QString errText() const { return QString::fromUtf8(err); }
};

// A document of two entries, A (abc) and B (日), and a working directory
// beside it whose decoy section A must never be read.
class CarneaExport : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString doc, elsewhere, outline, target;
  // The whole content a single plain export of A then B must leave in the target. Append checks
  // expect repeats of it.
  const QByteArray exported = fromHex("61 62 63 0D 0A 93 FA 0D 0A");

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"doc", "elsewhere"}) ASSERT_TRUE(QDir(root.path()).mkpath(name));
    doc = root.filePath("doc");
    elsewhere = root.filePath("elsewhere");
    outline = doc + "/thesis.cne";
    target = elsewhere + "/export.txt";
    writeFileBytes(outline, "A\r\nB\r\n");
    writeFileBytes(doc + "/A", fromHex("03 00 61 62 63"));
    writeFileBytes(doc + "/B", fromHex("02 00 93 FA"));
    // Because run starts in this folder by default, a section looked up against the working
    // directory instead of the outline's folder would read this decoy and change the output.
    writeFileBytes(elsewhere + "/A", fromHex("05 00 64 65 63 6F 79"));
  }

  // Failures here are EXPECTs, not ASSERTs, so a run that hangs or crashes still returns whatever
  // it wrote and the calling test goes on to its own checks.
  Finished run(const QStringList& args, const QString& workingDirectory = {}) {
    QProcess process;
    process.setProgram(QStringLiteral(CARNEA_EXPORT_EXE));
    process.setArguments(args);
    process.setWorkingDirectory(workingDirectory.isEmpty() ? elsewhere : workingDirectory);
    process.start();
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }
};

TEST_F(CarneaExport, ReplacesTheTargetOrAppendsToIt) {
  // The older content is longer than the export, so a write that overwrote without truncating
  // would leave a tail behind and fail the comparison.
  writeFileBytes(target, "an older and longer text\r\n");
  Finished done = run({outline, target});
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(done.out, QByteArray());
  EXPECT_EQ(done.err, QByteArray());
  EXPECT_EQ(readFileBytes(target), exported);

  // One replace followed by two appends must give three copies, which shows that --append never
  // truncates.
  for (int time = 0; time < 2; ++time) EXPECT_EQ(run({QStringLiteral("--append"), outline, target}).exitCode, 0);
  EXPECT_EQ(readFileBytes(target), exported + exported + exported);
}

TEST_F(CarneaExport, WritesBytesToStandardOutput) {
  struct Case {
    QStringList options;
    const char* expected;
  } cases[] = {
      {{}, "61 62 63 0D 0A 93 FA 0D 0A"},
      {{"--encoding=utf-8"}, "61 62 63 0D 0A E6 97 A5 0D 0A"},
      {{"--format", "markdown"}, "23 20 41 0D 0A 0D 0A 61 62 63 0D 0A 23 20 42 0D 0A 0D 0A 93 FA 0D 0A"},
      {{"--format=markdown", "--encoding", "UTF-8", "--append"},
       "23 20 41 0D 0A 0D 0A 61 62 63 0D 0A 23 20 42 0D 0A 0D 0A E6 97 A5 0D 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(u' ').toStdString());
    // A target of "-" sends the export to standard output; every option mix must leave standard
    // error empty.
    const Finished done = run(c.options + QStringList{outline, QStringLiteral("-")});
    EXPECT_EQ(done.exitCode, 0);
    // The bytes are compared as hex so that a failure prints them readably.
    EXPECT_EQ(toHex(done.out), toHex(fromHex(c.expected)));
    EXPECT_EQ(done.err, QByteArray());
  }
}

TEST_F(CarneaExport, RelativePathsReadSectionsBesideTheOutline) {
  // The outline path is relative to the working directory, but its sections must still come from
  // doc and not from the decoy A here; out.txt lands in the working directory.
  const Finished done = run({QStringLiteral("../doc/thesis.cne"), QStringLiteral("out.txt")}, elsewhere);
  EXPECT_EQ(done.exitCode, 0) << done.errText().toStdString();
  EXPECT_EQ(readFileBytes(elsewhere + "/out.txt"), exported);
}

// A stop is one line on standard error, naming the entry and the reason.
TEST_F(CarneaExport, AStopExitsWithOneAndOneLine) {
  writeFileBytes(outline, "A\r\nM\r\nB\r\n");
  struct Case {
    QStringList args;
    QByteArray stdOut;
    QByteArray targetAfter;
  } cases[] = {
      {{outline, target}, "", "old\r\n"},
      {{"--append", outline, target}, "", "old\r\nabc\r\n"},
      {{outline, "-"}, "abc\r\n", "old\r\n"},
      {{"--append", outline, "-"}, "abc\r\n", "old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    // The target is reset for each case because the append case changes it.
    writeFileBytes(target, "old\r\n");
    const Finished done = run(c.args);
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_EQ(done.out, c.stdOut);
    EXPECT_EQ(done.err.count('\n'), 1);
    EXPECT_TRUE(done.err.endsWith('\n'));
    const QString line = done.errText();
    EXPECT_TRUE(line.startsWith(u"carnea-export: ")) << line.toStdString();
    for (const QString& part : {QStringLiteral("2 行目"), QStringLiteral("「M」"), QStringLiteral("ありません")})
      EXPECT_TRUE(line.contains(part)) << line.toStdString();
    EXPECT_EQ(readFileBytes(target), c.targetAfter);
  }

  // A missing outline is a stop as well, and its one line names the full path.
  const Finished missing = run({doc + "/none.cne", target});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err.count('\n'), 1);
  EXPECT_TRUE(missing.errText().contains(doc + "/none.cne")) << missing.errText().toStdString();
}

// Damaged bytes are the writer's own: they never stop the export, and each
// section that holds them is named in one warning line.
TEST_F(CarneaExport, DamagedSectionsAreWrittenWithOneWarningEach) {
  // E holds damaged bytes and D declares more bytes than its file has. Neither stops the export;
  // both are written as far as they go.
  writeFileBytes(outline, "A\r\nE\r\nD\r\n");
  writeFileBytes(doc + "/E", fromHex("03 00 81 20 62"));
  writeFileBytes(doc + "/D", fromHex("09 00 64"));  // a count past the end of the file
  struct Case {
    QStringList options;
    const char* expected;
  } cases[] = {
      {{}, "61 62 63 0D 0A 81 20 62 0D 0A 64 0D 0A"},
      {{"--encoding", "utf-8"}, "61 62 63 0D 0A EF BF BD 20 62 0D 0A 64 0D 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(u' ').toStdString());
    for (const QString& to : {target, QStringLiteral("-")}) {
      const Finished done = run(c.options + QStringList{outline, to});
      EXPECT_EQ(done.exitCode, 0);
      EXPECT_EQ(toHex(to == target ? readFileBytes(target) : done.out), toHex(fromHex(c.expected)));
      // SkipEmptyParts drops the empty piece after the final newline, so exactly one warning per
      // damaged section remains.
      const QStringList lines = done.errText().split(u'\n', Qt::SkipEmptyParts);
      ASSERT_EQ(lines.size(), 2) << done.errText().toStdString();
      EXPECT_TRUE(lines[0].startsWith(u"carnea-export: 警告: 目次の 2 行目の項目「E」")) << lines[0].toStdString();
      // The positions count from the start of the section file. D's 4 is one past its three bytes,
      // where its declared length runs out.
      EXPECT_TRUE(lines[0].contains(u"3 バイト目から")) << lines[0].toStdString();
      EXPECT_TRUE(lines[1].contains(u"3 行目の項目「D」")) << lines[1].toStdString();
      EXPECT_TRUE(lines[1].contains(u"4 バイト目から")) << lines[1].toStdString();
    }
  }
}

// A target that is a file of the document being exported would be spoilt:
// it is refused by name (also before it exists) and as the same file under
// another name, and nothing is touched.
TEST_F(CarneaExport, NeverWritesIntoItsOwnDocument) {
  // A hard link gives doc/B a second name outside the document, so the refusal must compare the
  // file itself, not its path.
  ASSERT_EQ(::link(QFile::encodeName(doc + "/B").constData(), QFile::encodeName(elsewhere + "/hard.txt").constData()),
            0);
  struct Case {
    QString target;
    const char* named;
  } cases[] = {
      {doc + "/A", "項目「A」の本文のファイル"},
      {QStringLiteral("B"), "項目「B」の本文のファイル"},  // relative, run in the document folder
      {doc + "/thesis.cne", "出力元の目次ファイル"},
      {doc + "/CNE_BackUp_File.BUP", "出力元の目次のバックアップファイル"},
      {doc + "/CNE_Lock_File.LCK", "出力元の文書のロックファイル"},
      {elsewhere + "/hard.txt", "項目「B」の本文のファイル"},
  };
  // A single snapshot covers all cases. Every refused run, with or without --append, must leave
  // the tree exactly as it was, including the backup and lock files that do not exist yet.
  const QString before = snapshotFolder(root.path());
  for (const Case& c : cases) {
    for (const QString& append : {QString(), QStringLiteral("--append")}) {
      SCOPED_TRACE((c.target + u' ' + append).toStdString());
      QStringList args = {outline, c.target};
      if (!append.isEmpty()) args.prepend(append);
      // The relative target B runs inside doc so that it names doc/B; absolute targets use the
      // default working folder.
      const Finished done = run(args, c.target.startsWith(u'/') ? QString() : doc);
      EXPECT_EQ(done.exitCode, 1);
      EXPECT_EQ(done.err.count('\n'), 1);
      EXPECT_TRUE(done.errText().contains(QString::fromUtf8(c.named))) << done.errText().toStdString();
      EXPECT_EQ(snapshotFolder(root.path()), before);
    }
  }
}

// Every malformed command line exits with 2, writes nothing to standard output, prints both usage
// texts and never creates the target. "-" is refused as the outline.
TEST_F(CarneaExport, UsageErrorsExitWithTwoAndTheUsage) {
  const QString t = target;
  const QList<QStringList> cases = {
      {},
      {outline},
      {outline, t, t},
      {"--bogus", outline, t},
      {"-x", outline, t},
      {"--encoding", "latin1", outline, t},
      {"--format=html", outline, t},
      {outline, t, "--encoding"},
      {"-", t},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Finished done = run(args);
    EXPECT_EQ(done.exitCode, 2);
    EXPECT_EQ(done.out, QByteArray());
    const QString err = done.errText();
    EXPECT_TRUE(err.startsWith(u"carnea-export: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(u"使い方: carnea-export [--encoding cp932|utf-8]")) << err.toStdString();
    EXPECT_TRUE(err.contains(u"Usage: carnea-export")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(t));
  }
}

TEST_F(CarneaExport, HelpAndVersion) {
  // Asked for help, the usage goes to standard output with exit 0, unlike usage errors, which go
  // to standard error with exit 2.
  const Finished help = run({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(
      help.out.startsWith("使い方: carnea-export [--encoding cp932|utf-8] [--format text|markdown] [--append] "));
  EXPECT_TRUE(help.out.contains("Usage: carnea-export"));
  EXPECT_EQ(help.err, QByteArray());

  const Finished version = run({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QByteArray("carnea-export 2.0.4\n"));
  EXPECT_EQ(version.err, QByteArray());
}

}  // namespace
