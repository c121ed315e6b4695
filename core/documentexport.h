#pragma once

// The plain-text export of a document: the sections of an outline file, in
// outline order, written into one text file or stream, in the format of one
// of the writers (exportwriter.h). The menu command and carnea-export both
// run it.

#include "documentfolder.h"
#include "exportwriter.h"
#include "filestatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// What an export did, and where and why it stopped.
struct ExportResult {
  enum class Stage {
    None,     // it did not stop
    Outline,  // the outline file could not be read or is too large
    Section,  // an entry's section could not be read or encoded
    Target,   // the target could not or must not be written
  };
  // A section whose file held bytes that are not code page 932, or a count
  // past its end: exported all the same, as the bytes that are there.
  struct DamagedSection {
    int entryIndex = -1;  // from 0
    QString entryText;
    qsizetype position = 0;  // byte offset in the section file where the damage starts
  };
  Stage stoppedAt = Stage::None;
  FileStatus status;                      // the failure; names the entry text, or the outline's or target's path
  int entryIndex = -1;                    // the entry where it stopped, from 0 (Section, Target when writing it, and
                                          // Outline for a line too long or not code page 932)
  QString entryText;                      // that entry's text
  QString sectionFolder;                  // where the sections were looked up
  int entryCount = 0;                     // lines of the outline
  int sectionsWritten = 0;                // sections that reached the target
  QList<DamagedSection> damagedSections;  // in outline order, also those before a stop
  ExportOptions options;

  bool ok() const { return stoppedAt == Stage::None; }
  // Japanese lines separated by '\n': where it stopped, why, and what the
  // target holds of it. Empty for a finished export.
  QString message() const;
  // One Japanese line for each damaged section: the entry, its line in the
  // outline, the byte offset, and what the export wrote for those bytes.
  QStringList damageWarnings() const;
};

// Messages quote at most this many characters of an entry text: a line of
// an outline made elsewhere may be thousands of characters long.
inline constexpr qsizetype kQuotedEntryCharacters = 40;

// The entry text as the export's messages quote it: whole up to
// kQuotedEntryCharacters characters, otherwise cut there (never inside a
// character) and followed by "…".
QString QuotedEntryText(const QString& entryText);

// Reads the entry texts of an outline file as ReadAllOutlineLines does
// (outlinelines.h); a failure stops at the Outline stage, entryIndex the
// line of a line too long or not code page 932, and entries is then empty.
ExportResult ReadExportOutline(const QString& outlinePath, QStringList& entries);

// Writes the export of these entries, whose sections lie in folder, into an
// open device: the bytes of the writer for options (MakeExportWriter), or of
// the writer given. A damaged section is written as the bytes that are
// there (in UTF-8, a U+FFFD for each byte that is not code page 932) and
// listed in damagedSections. Stops at the first entry whose section is
// missing or unreadable, has a name that may not name a section file (the
// empty line among them), or holds a character that the format cannot hold,
// and at a failed write (Target stage); the sections before the stop have
// been written, the writer's end not. options.append is not looked at.
ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options);
ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options, ExportWriter& writer);

// Writes the export of these entries into the target file. No entries: the
// target is neither created nor touched. Appending opens the target once and
// keeps what was written before a stop; replacing leaves the target as it
// was on any failure. A folder, a read-only file, and any file of the
// document itself (the outline file, its backup, its lock file or an entry's
// section file, by name in the document folder or as the same file under
// another name) are refused (Target stage) without being touched.
ExportResult ExportEntries(const QStringList& entries, const DocumentFolder& folder, const QString& targetPath,
                           const ExportOptions& options);

// Why the target must not be written by an export of these entries, asked
// before anything is read: a file of the document itself (the outline file,
// its backup, its lock file or an entry's section file, by name in the
// document folder or as the same file under another name; InvalidName, the
// detail saying which), a folder or a read-only file (as checkWritable).
// Success when it may be written.
FileStatus CheckExportTarget(const QString& targetPath, const QStringList& entries, const DocumentFolder& folder);

// Reads the outline file and writes its sections, looked up in the outline
// file's own folder, into the target: ReadExportOutline, then ExportEntries.
ExportResult ExportSections(const QString& outlinePath, const QString& targetPath, const ExportOptions& options);
