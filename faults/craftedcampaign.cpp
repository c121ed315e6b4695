// Documents and settings files made by someone else. Whatever they hold,
// the program must not crash, must read, write and delete nothing outside
// the document folder, must tell the user where a file could not be used,
// and must keep every text typed.

#include "campaigns.h"

#include "cp932.h"
#include "outlinelist.h"
#include "sectionfile.h"
#include "settingsfile.h"
#include "workbench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <random>

namespace {

// Opens the document, then visits every entry (the first `limit` of a long
// outline) typing a text into each, saves, and ends the program. A save that
// fails must leave the text in the editor with a message; the user then
// throws it away and goes on.
void visitEveryEntry(Workbench& bench, FaultTally& tally, int limit) {
  // pending is the text typed into the previous entry; it is checked only after the next switch,
  // since the switch is what takes it out of the editor.
  bench.open();
  QString pending, pendingEntry;
  // At most limit entries are visited, so the outline of 40000 entries is cut to its first 200.
  const int n = std::min(bench.outline.count(), limit);
  for (int i = 0; i < n; ++i) {
    // The log position before the switch, so that informedSince looks only at messages this switch
    // brought.
    const qsizetype since = bench.prompts.log.size();
    const bool switched = bench.switchTo(i);
    if (!pending.isEmpty()) {
      // The text still in the editor after a switch means its save failed; the user must have been
      // told, and the text is then thrown away so the next entry starts empty.
      if (bench.editor.value == pending) {
        // The save failed and the text stayed.
        if (!bench.informedSince(since))
          tally.findings << tally.name +
                                QStringLiteral(": 「%1」 could not be saved and nothing was said").arg(pendingEntry);
        bench.session.clearEditor();
      } else {
        // Otherwise the text left the editor and must be found in that entry's section file in the
        // document folder.
        bench.checkKept(tally, pending, pendingEntry, {bench.doc});
      }
      pending.clear();
    }
    // An entry that could not be switched to gets no text, so pending stays empty and nothing is
    // checked for it next time round.
    if (!switched) continue;
    pending = QStringLiteral("第%1項の本文。\r\n書いたもの").arg(i);
    pendingEntry = bench.outline.textAt(i);
    bench.editor.value = pending;
  }
  // The save is pointed at the outline's own path, so SaveDocument writes the document in place;
  // the yes answers the question the exit may ask.
  bench.prompts.file(bench.outlinePath);
  bench.session.SaveDocument();
  bench.prompts.yes();
  bench.session.ExitProgram();
  // The last entry's text is checked only if the exit took it out of the editor.
  if (!pending.isEmpty() && bench.editor.value != pending) bench.checkKept(tally, pending, pendingEntry, {bench.doc});
  bench.checkOutside(tally);
}

// Each line, the last included, ends with CRLF.
QByteArray lines(std::initializer_list<QByteArray> list) {
  QByteArray out;
  for (const QByteArray& line : list) out += line + "\r\n";
  return out;
}

// Each byte is the low byte of one draw, so a fixed seed gives the same noise on every run.
QByteArray noise(std::mt19937& random, int size) {
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = char(random() & 0xFF);
  return bytes;
}

// The body's length as two bytes, low byte first, then the body: "ab" becomes 02 00 61 62. A
// longer body than 65535 bytes keeps only the low 16 bits of its length.
QByteArray recordOf(const QByteArray& body) {
  QByteArray out;
  out += char(body.size() & 0xFF);
  out += char((body.size() >> 8) & 0xFF);
  return out + body;
}

// Sections that are symbolic links to files outside the document: neither
// what they lead to nor its bytes may ever become part of the document.
//
// A save into another folder carries the sections along: a link must not
// arrive there as a plain file holding the bytes it led to. A shorter record
// written over a link must leave a plain file that holds just the record,
// never the bytes behind it from the file the link led to.
FaultTally linkedSections(const QString& root) {
  FaultTally tally;
  tally.name = QStringLiteral("crafted section files (links)");
  const QByteArray outsideRecord = QByteArray::fromHex("05006f75742121");  // sibling/x, the record "out!!"

  {
    Workbench bench(root + QStringLiteral("/save-elsewhere"));
    bench.writeDocument("plain\r\nlink\r\n", {{QStringLiteral("plain"), recordOf("kept")}});
    // The section entry link is a symbolic link to sibling/x, a file outside the document.
    QFile::link(bench.sibling + QStringLiteral("/x"), bench.doc + QStringLiteral("/link"));
    const QString other = bench.root + QStringLiteral("/other");
    QDir().mkpath(other);
    ++tally.inputs;
    bench.open();
    // Saving into other carries the sections there; the carried link counts as damage only when it
    // arrived as a plain file holding the body of the record behind the link.
    bench.prompts.file(other + QStringLiteral("/doc.cne"));
    bench.session.SaveDocument();
    const QString carried = other + QStringLiteral("/link");
    const QFileInfo info(carried);
    if (info.exists() && !info.isSymLink()) {
      QFile file(carried);
      // Only the body after the two length bytes is looked for.
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(outsideRecord.mid(2)))
        tally.damage(tally.name + QStringLiteral(": a save into another folder copied the file a section link led to"));
    }
    bench.prompts.yes();
    bench.session.ExitProgram();
    bench.checkOutside(tally);
  }

  {
    Workbench bench(root + QStringLiteral("/short-over-link"));
    bench.writeDocument("src\r\n", {{QStringLiteral("src"), recordOf("ab")}});
    const QString away = bench.root + QStringLiteral("/away");
    QDir().mkpath(away);
    const QString longer = away + QStringLiteral("/longer");
    QFile file(longer);
    // A record far longer than the one written over it, so any bytes left behind past the short
    // record would show.
    if (file.open(QIODevice::WriteOnly)) file.write(recordOf(QByteArray(4000, 'o')));
    file.close();
    // Both places the links lead to are digested once and compared after every case.
    const QString outside = folderDigest(bench.sibling) + folderDigest(away);
    struct Case {
      const char* entry;
      QString leadsTo;
    } cases[] = {{"to-record", bench.sibling + QStringLiteral("/x")},
                 {"to-longer", longer},
                 {"to-zero", QStringLiteral("/dev/zero")}};
    const DocumentFolder folder{bench.doc, QStringLiteral("doc.cne")};
    // Each link is written over both by WriteSectionFile and by CopySectionFile from src, whose
    // record is also "ab", so either way the expected file is recordOf("ab").
    for (const Case& c : cases) {
      for (const bool copy : {false, true}) {
        ++tally.inputs;
        const QString entry = QString::fromLatin1(c.entry);
        const QString path = bench.doc + u'/' + entry;
        // The entry is made a fresh link before each case, undoing what the previous case left.
        QFile::remove(path);
        QFile::link(c.leadsTo, path);
        const FileStatus status = copy ? CopySectionFile(QStringLiteral("src"), entry, false, folder)
                                       : WriteSectionFile(entry, QStringLiteral("ab"), folder);
        const QFileInfo after(path);
        QFile written(path);
        // A link still in place is not read through, so its bytes count as empty.
        const QByteArray bytes = !after.isSymLink() && written.open(QIODevice::ReadOnly) ? written.readAll() : "";
        // A write reported as done must have turned the link into a plain file holding exactly the
        // short record.
        if (status.ok() && (after.isSymLink() || bytes != recordOf("ab")))
          tally.damage(tally.name + QStringLiteral(": a shorter record written over a link to %1 %2 left [%3]")
                                        .arg(c.leadsTo, copy ? QStringLiteral("(copy)") : QStringLiteral("(write)"),
                                             QString::fromLatin1(bytes.left(16).toHex(' '))));
        // A write that was refused must leave the link a link.
        if (!status.ok() && !after.isSymLink())
          tally.damage(tally.name + QStringLiteral(": a refused write over a link changed it (%1)").arg(c.leadsTo));
      }
    }
    if (folderDigest(bench.sibling) + folderDigest(away) != outside)
      tally.damage(tally.name + QStringLiteral(": a file a section link led to changed"));
    bench.checkOutside(tally);
  }
  return tally;
}

}  // namespace

FaultTally runCraftedOutlines(const QString& root) {
  // Outline lines that are odd as names: relative and absolute paths, reserved device names, names
  // the document folder's own files carry, control bytes, byte sequences that are not whole
  // characters, mixed line ends, NUL bytes, a line of a mebibyte, long lines and an empty file.
  QList<QByteArray> outlines = {
      lines({"../x", "/etc/passwd", "C:\\x", "a/b", "CON", "NUL.txt", QByteArray(300, 'n'), "ctl\x01name", "\x81\x20",
             "", "../sibling/x", "sub"}),
      lines({"..", ".", " ", "a.", "a ", "COM1", "lpt9.txt", "con .txt", "CONIN$", "COM\xC2\xB9"}),
      lines({"doc.cne", "DOC.CNE", "CNE_BackUp_File.BUP", "cne_lock_file.lck", ".carnea-XXXXXX"}),
      lines({"..\\..\\x", "\\\\server\\share\\x", "~", "$HOME", "*", "?", "a:b", "x\ty", "\x7f", "a|b", "<>", "\"q\""}),
      lines({"\x81", "\x81\x7f", "\xa0", "\xfd\xfe\xff", "\x82\xa0\x82",
             "\xef\xbb\xbf"
             "bom",
             "\xe3\x81\x82"}),
      lines({"\x85\x40", "\xeb\x40", "\xf0\x40", "\xed\x40", "\x87\x40", "\xfa\x40"}),
      QByteArray("one\rtwo\nthree\r\n\n\r\r\nfour"),
      QByteArray("\x00\x01\x02\r\n\x00name\r\n", 12),
      QByteArray(1 << 20, 'L') + "\r\n",
      QByteArray(255, 'a') + "\r\n" + QByteArray(256, 'b') + "\r\n" +
          QByteArray(128, '\x82').replace("\x82\x82", "\x82\xa0") + "\r\n",
      QByteArray("\xff\xfe"
                 "a\0b\0\r\0\n\0",
                 10),
      QByteArray(),
      QByteArray("\r\n\r\n\r\n"),
  };
  QByteArray many;
  // 40000 entries, e0 to e39999, of which visitEveryEntry visits the first 200.
  for (int i = 0; i < 40000; ++i) many += "e" + QByteArray::number(i) + "\r\n";
  outlines << many;
  // A fixed seed keeps the eight noise outlines the same on every run.
  std::mt19937 random(932);
  for (int i = 0; i < 8; ++i) {
    outlines << noise(random, 4096);
  }

  FaultTally total;
  total.name = QStringLiteral("crafted outline files");
  int round = 0;
  for (const QByteArray& bytes : outlines) {
    const QString name = QStringLiteral("crafted outline %1").arg(++round);
    const QString folder = root + QStringLiteral("/outline-%1").arg(round);
    // Each outline runs in a child of its own on a folder of its own, so one crash costs only that
    // outline; the folder is removed afterwards whatever the child did.
    total.add(runIsolated(name, [&] {
      FaultTally tally;
      tally.name = name;
      tally.inputs = 1;
      Workbench bench(folder);
      bench.writeDocument(bytes);
      // A folder named sub in the document folder, which the first outline names as an entry.
      QDir(bench.doc).mkdir(QStringLiteral("sub"));
      visitEveryEntry(bench, tally, 200);
      return tally;
    }));
    QDir(folder).removeRecursively();
  }
  return total;
}

FaultTally runCraftedSections(const QString& root) {
  const QString name = QStringLiteral("crafted section files");
  FaultTally total = runIsolated(name, [&] {
    FaultTally tally;
    tally.name = name;
    Workbench bench(root);
    // Section files that break a record's rules: a length past the end or junk behind the record,
    // the largest length, a long tail after a short record, broken or invalid character bytes, NUL
    // and lone line ends.
    QList<QPair<QString, QByteArray>> files = {
        {"zero", QByteArray()},
        {"one", "\x07"},
        {"count-past-end", QByteArray::fromHex("ff0041")},
        {"count-zero-junk", QByteArray::fromHex("0000") + "junk behind"},
        {"exact-max", recordOf(QByteArray(65535, 'm'))},
        {"ten-mb", recordOf("abc") + QByteArray(10 << 20, 'z')},
        {"lead-at-end", recordOf("ab\x82")},
        {"bad-trail", recordOf("\x82\x20x")},
        {"lead-cr", recordOf("\x82\r\nnext")},
        {"single-bad", recordOf("\x80\xa0\xfd\xfe\xff")},
        {"nul", recordOf(QByteArray("a\0b", 3))},
        {"lone-cr-lf", recordOf("a\rb\nc")},
        {"user-defined", recordOf("\xf0\x40\xf9\xfc")},
        {"nec-ibm", recordOf("\xed\x40\xfa\x40\x87\x40")},
        {"utf8", recordOf("\xe6\x97\xa5\xe6\x9c\xac")},
    };
    // Sixteen noise sections of 0 to 2999 bytes each, from a fixed seed.
    std::mt19937 random(65535);
    for (int i = 0; i < 16; ++i) {
      files << qMakePair(QStringLiteral("noise-%1").arg(i), noise(random, int(random() % 3000)));
    }
    QByteArray outline;
    for (const auto& [entry, bytes] : files) outline += entry.toLatin1() + "\r\n";
    // Entries whose files are not plain files: a folder, a named pipe, links outside the document,
    // to /dev/zero and to nowhere, and one with no file at all.
    const QStringList odd = {"folder", "fifo", "link-outside", "link-zero", "link-dangling", "missing"};
    for (const QString& entry : odd) outline += entry.toLatin1() + "\r\n";
    bench.writeDocument(outline, files);
    QDir(bench.doc).mkdir(QStringLiteral("folder"));
    ::mkfifo(QFile::encodeName(bench.doc + QStringLiteral("/fifo")).constData(), 0644);
    QFile::link(bench.sibling + QStringLiteral("/x"), bench.doc + QStringLiteral("/link-outside"));
    QFile::link(QStringLiteral("/dev/zero"), bench.doc + QStringLiteral("/link-zero"));
    QFile::link(bench.root + QStringLiteral("/nowhere"), bench.doc + QStringLiteral("/link-dangling"));
    // Each crafted file and each odd entry counts once.
    tally.inputs = files.size() + odd.size();

    // Every unusable file must be named in a message when opened.
    bench.open();
    for (int i = 0; i < bench.outline.count(); ++i) {
      const QString entry = bench.outline.textAt(i);
      SectionRecord record;
      // Reading the section directly first tells whether it is usable; the switch that follows
      // must then name any unusable file except a missing one.
      const FileStatus status = ReadSectionFile(entry, record, DocumentFolder{bench.doc, QString()});
      // The editor is emptied before each switch, so the switch has no typed text of the previous
      // entry to save.
      bench.session.clearEditor();
      const qsizetype since = bench.prompts.log.size();
      bench.switchTo(i);
      if (!status.ok() && status.failure != FileFailure::Missing && !bench.informedSince(since))
        tally.findings << name + QStringLiteral(": 「%1」 could not be used and nothing was said").arg(entry);
      // "out!!" is the record body in sibling/x, so seeing it in the editor means a link was read
      // through.
      if (bench.editor.value == QStringLiteral("out!!"))
        tally.damage(name + QStringLiteral(": 「%1」 showed a file outside the document").arg(entry));
    }
    bench.session.clearEditor();
    // Then every entry, up to 1000, is typed into and saved.
    visitEveryEntry(bench, tally, 1000);
    return tally;
  });
  // The link cases run in a child of their own, and their tally adds to the same total.
  total.add(runIsolated(name, [&] { return linkedSections(root + QStringLiteral("/links")); }));
  return total;
}

FaultTally runCraftedSettings(const QString& root) {
  const QString name = QStringLiteral("crafted settings files");
  return runIsolated(name, [&] {
    FaultTally tally;
    tally.name = name;
    QDir().mkpath(root);
    const QString path = root + QStringLiteral("/cne.ini");
    // Known values for every field; FormatSettings of them gives the good lines that each case is
    // built from.
    DisplaySettings valid;
    valid.backColor = 255;
    valid.textColor = 65280;
    valid.fontSize = 12.5f;
    valid.mokujiLeft = 100;
    valid.mokujiTop = 200;
    valid.mokujiWidth = 3000;
    valid.mokujiHeight = 4000;
    valid.mainLeft = -10;
    valid.mainTop = 20;
    valid.mainWidth = 9000;
    valid.mainHeight = 7000;
    // Splitting on '\n' leaves each line ending in '\r', which is why lfOnly below chops one
    // character.
    const QList<QByteArray> good = FormatSettings(valid).split('\n');
    // Values no integer field should take: empty, blanks, text, a number with text behind it, one
    // past either end of the 32-bit range, hex, a fraction, non-ASCII bytes, an embedded NUL, a
    // double sign and an exponent.
    const QList<QByteArray> intBroken = {"",
                                         "   ",
                                         "abc",
                                         "12abc",
                                         "2147483648",
                                         "-2147483649",
                                         "0x10",
                                         "1.5",
                                         "\x81\xff",
                                         QByteArray("1\0"
                                                    "2",
                                                    3),
                                         "--5",
                                         "1e3",
                                         "\xef\xbc\x91"};
    // Values no float field should take: text, a number with text behind it, values beyond float
    // range, NaN, infinity, an exponent that underflows, hex, a comma, an embedded NUL and
    // incomplete numbers.
    const QList<QByteArray> floatBroken = {"",
                                           "   ",
                                           "abc",
                                           "12abc",
                                           "1e39",
                                           "-1e39",
                                           "nan",
                                           "inf",
                                           "1e-50",
                                           "0x10",
                                           "\x81\xff",
                                           "1,5",
                                           QByteArray("1\0", 2),
                                           "1e",
                                           "."};

    // Values of the lines before k, the defaults for the rest.
    auto expectedUpTo = [&](int k) {
      // The first two lines are the integer colours, the rest the nine floats in FormatSettings
      // order: with k = 3, backColor, textColor and fontSize come from valid and the other fields
      // stay at their defaults.
      DisplaySettings expected;
      DisplaySettings copy = valid;
      qint32* ints[] = {&expected.backColor, &expected.textColor};
      qint32* validInts[] = {&copy.backColor, &copy.textColor};
      float* floats[] = {&expected.fontSize,    &expected.mokujiLeft,   &expected.mokujiTop,
                         &expected.mokujiWidth, &expected.mokujiHeight, &expected.mainLeft,
                         &expected.mainTop,     &expected.mainWidth,    &expected.mainHeight};
      float* validFloats[] = {&copy.fontSize, &copy.mokujiLeft, &copy.mokujiTop, &copy.mokujiWidth, &copy.mokujiHeight,
                              &copy.mainLeft, &copy.mainTop,    &copy.mainWidth, &copy.mainHeight};
      for (int i = 0; i < k; ++i) {
        if (i < 2)
          *ints[i] = *validInts[i];
        else
          *floats[i - 2] = *validFloats[i - 2];
      }
      return expected;
    };
    auto tryFile = [&](const QByteArray& bytes, int expectedLines, const QString& what) {
      ++tally.inputs;
      QFile file(path);
      // A file that cannot be written skips the case; it still counts as an input.
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
      file.write(bytes);
      file.close();
      DisplaySettings read;
      int linesRead = -1;
      ReadSettingsFile(path, read, linesRead);
      QFile check(path);
      check.open(QIODevice::ReadOnly);
      // Reading must leave the file byte for byte as it was.
      if (check.readAll() != bytes) tally.damage(name + QStringLiteral(": reading changed the file (%1)").arg(what));
      // What the program would store again at its end.
      if (expectedLines >= 0 &&
          (linesRead != expectedLines || FormatSettings(read) != FormatSettings(expectedUpTo(expectedLines))))
        tally.damage(name +
                     QStringLiteral(": %1 read as %2 lines, expected %3").arg(what).arg(linesRead).arg(expectedLines));
    };
    // For each line k, the good lines before and after it are kept while line k is dropped, cut to
    // its first four bytes, left with its key only, given each broken value or 200000 digits;
    // every case must read just the k lines before it.
    for (int k = 0; k < kSettingsLineCount; ++k) {
      auto before = [&] {
        QByteArray out;
        for (int i = 0; i < k; ++i) out += good[i] + '\n';
        return out;
      };
      auto after = [&] {
        QByteArray out;
        for (int i = k + 1; i < kSettingsLineCount; ++i) out += good[i] + '\n';
        return out;
      };
      // The key is the line up to and including its colon.
      const QByteArray key = good[k].left(good[k].indexOf(':') + 1);
      tryFile(before(), k, QStringLiteral("line %1 missing").arg(k + 1));
      tryFile(before() + key.left(4) + "\r\n" + after(), k, QStringLiteral("line %1 short").arg(k + 1));
      tryFile(before() + key + "\r\n" + after(), k, QStringLiteral("line %1 key only").arg(k + 1));
      for (const QByteArray& value : k < 2 ? intBroken : floatBroken)
        tryFile(before() + key + value + "\r\n" + after(), k,
                QStringLiteral("line %1 value [%2]").arg(k + 1).arg(QString::fromLatin1(value.toHex())));
      tryFile(before() + key + QByteArray(200000, '7') + "\r\n" + after(), k,
              QStringLiteral("line %1 of 200,000 digits").arg(k + 1));
    }
    QByteArray lfOnly;
    for (int i = 0; i < kSettingsLineCount; ++i) lfOnly += good[i].chopped(1) + '\n';
    // LF line ends alone must still read every line.
    tryFile(lfOnly, kSettingsLineCount, QStringLiteral("LF line ends"));
    // Bytes after the last line must not keep the full file from reading.
    tryFile(FormatSettings(valid) + "junk after\r\n\x81\x81\x81", kSettingsLineCount, QStringLiteral("junk after"));
    tryFile(QByteArray(), 0, QStringLiteral("empty file"));
    std::mt19937 random(11);
    for (int i = 0; i < 64; ++i) {
      // Noise is checked only for leaving the file unchanged.
      tryFile(noise(random, int(random() % 2000)), -1, QStringLiteral("noise %1").arg(i));
    }
    // A folder and a pipe where the file should be: read as absent, no hang.
    DisplaySettings untouched;
    int linesRead = 0;
    QFile::remove(path);
    // A folder at the path must read as a failure and leave every field at its default.
    QDir().mkdir(path);
    ++tally.inputs;
    if (ReadSettingsFile(path, untouched, linesRead).ok() || !(untouched == DisplaySettings{}))
      tally.damage(name + QStringLiteral(": a folder was read as settings"));
    QDir().rmdir(path);
    ::mkfifo(QFile::encodeName(path).constData(), 0644);
    ++tally.inputs;
    // Likewise a named pipe must fail to read and leave the defaults.
    if (ReadSettingsFile(path, untouched, linesRead).ok() || !(untouched == DisplaySettings{}))
      tally.damage(name + QStringLiteral(": a named pipe was read as settings"));
    return tally;
  });
}
