/*
 * Builds a document folder with a sibling folder and a loose file beside it, drives the document
 * session over it through scripted prompts, and then checks what became of the user's text. The
 * constructor writes the outside files and records their digest, which checkOutside later compares
 * against. open and switchTo act as the user would, through the outline, the prompts and the
 * session. numberedText and numberOf make and read back fixed-length texts whose number tells each
 * generation apart.
 */
#include "workbench.h"

#include "sectionfile.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened is skipped without notice, and a short write is not checked.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace

Workbench::Workbench(const QString& rootFolder)
    : root(rootFolder),
      doc(rootFolder + QStringLiteral("/doc")),
      sibling(rootFolder + QStringLiteral("/sibling")),
      outlinePath(rootFolder + QStringLiteral("/doc/doc.cne")) {
  QDir().mkpath(doc);
  QDir().mkpath(sibling);
  writeBytes(sibling + QStringLiteral("/x"), QByteArray::fromHex("05006f75742121"));  // the record "out!!"
  writeBytes(root + QStringLiteral("/x"), QByteArray::fromHex("010058"));
  // The baseline is taken after both outside files exist, so any later change to either shows up
  // in checkOutside.
  siblingBefore_ = folderDigest(sibling) + folderDigest(root + QStringLiteral("/x"));
}

void Workbench::writeDocument(const QByteArray& outlineBytes, const QList<QPair<QString, QByteArray>>& sections) {
  writeBytes(outlinePath, outlineBytes);
  for (const auto& [entry, bytes] : sections) writeBytes(QDir(doc).filePath(entry), bytes);
}

bool Workbench::open() {
  // The prompt script must hold the outline path before OpenDocument asks for a file.
  prompts.file(outlinePath);
  session.OpenDocument();
  return outline.count() > 0;
}

bool Workbench::switchTo(int index) {
  outline.select(index);
  return session.SwitchSection();
}

void Workbench::checkOutside(FaultTally& tally) const {
  if (folderDigest(sibling) + folderDigest(root + QStringLiteral("/x")) != siblingBefore_)
    tally.damage(QStringLiteral("%1: a file outside the document folder changed").arg(tally.name));
}

void Workbench::checkKept(FaultTally& tally, const QString& typed, const QString& entry,
                          const QStringList& folders) const {
  // Text still in the editor counts as kept; otherwise each folder is tried in turn, and a clean
  // read of a matching section file ends the check.
  if (editor.value == typed) return;
  for (const QString& folder : folders) {
    SectionRecord record;
    if (ReadSectionFile(entry, record, DocumentFolder{folder, QString()}).ok() && record.text == typed) return;
  }
  tally.lose(QStringLiteral("%1: the text typed into 「%2」 is gone").arg(tally.name, entry));
}

bool Workbench::informedSince(qsizetype since) const {
  // Only lines from index since onward are scanned, so a caller notes prompts.log.size() before
  // acting.
  for (qsizetype i = since; i < prompts.log.size(); ++i)
    if (prompts.log[i].startsWith(QStringLiteral("inform"))) return true;
  return false;
}

QString numberedText(const QString& prefix, qint64 generation, int length) {
  // The number is zero-padded to twelve digits, so generation 42 gives "000000000042" at a fixed
  // place after the prefix, which is where numberOf reads it.
  QString text = prefix + QStringLiteral("%1：").arg(generation, 12, 10, QChar(u'0'));
  static const QString kFiller = QStringLiteral("吾輩は猫である。名前はまだ無い。\r\n");
  while (text.size() < length) text += kFiller;
  text.truncate(length);
  return text;
}

qint64 numberOf(const QString& text, const QString& prefix) {
  if (!text.startsWith(prefix)) return -1;
  bool ok = false;
  // Any twelve characters that do not parse as a number give -1.
  const qint64 n = text.mid(prefix.size(), 12).toLongLong(&ok);
  return ok ? n : -1;
}
