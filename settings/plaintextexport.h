#pragma once

#include "documentfolder.h"
#include "filestatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CommonDialog;
class Prompts;
class QIODevice;

// How the sections are written out.
struct ExportOptions {
  enum class Encoding { Cp932, Utf8 } encoding = Encoding::Cp932;
  // Before each section: (level + 1) '#', a space and the entry name, then an
  // empty line.
  bool markdown = false;
  // true: what the target held stays and the sections follow it; what was
  // written before a stop stays too. false: the target is replaced as a whole,
  // and only when every section could be written.
  bool append = true;
};

// What an export did, and where and why it stopped.
struct ExportResult {
  enum class Stage {
    None,     // it did not stop
    Outline,  // the outline file could not be read
    Section,  // an entry's section could not be read or encoded
    Target,   // the target could not be written
  };
  Stage stoppedAt = Stage::None;
  FileStatus status;        // the failure; names the entry text, or the outline's or target's path
  int entryIndex = -1;      // the entry where it stopped, from 0 (Section, and Target when writing it)
  QString entryText;        // that entry's text
  QString sectionFolder;    // where the sections were looked up
  int entryCount = 0;       // lines of the outline
  int sectionsWritten = 0;  // sections that reached the target
  ExportOptions options;

  bool ok() const { return stoppedAt == Stage::None; }
  // Japanese lines separated by '\n': where it stopped, why, and what the
  // target holds of it. Empty for a finished export.
  QString message() const;
};

// Reads the entry texts of an outline file, one per line as the document's
// reader takes them. Fails (Outline stage) on a missing or unreadable file,
// bytes that are not code page 932 and more lines than an outline may hold;
// entries is then empty.
ExportResult ReadExportOutline(const QString& outlinePath, QStringList& entries);

// Writes the export of these entries, whose sections lie in folder, into an
// open device: each section (under its heading, for markdown) followed by CR
// LF. Stops at the first entry whose section is missing, has a name that may
// not name a section file (the empty line among them), is damaged, or holds a
// character that the encoding cannot hold, and at a failed write (Target
// stage); the sections before the stop have been written. options.append is
// not looked at.
ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options);

// Writes the export of these entries into the target file. No entries: the
// target is neither created nor touched. Appending opens the target once and
// keeps what was written before a stop; replacing leaves the target as it
// was on any failure. A target that is the outline file, a folder or a
// read-only file is refused (Target stage) without being touched.
ExportResult ExportEntries(const QStringList& entries, const DocumentFolder& folder, const QString& targetPath,
                           const ExportOptions& options);

// Reads the outline file and writes its sections, looked up in the outline
// file's own folder, into the target: ReadExportOutline, then ExportEntries.
ExportResult ExportSections(const QString& outlinePath, const QString& targetPath, const ExportOptions& options);

// The menu command "テキスト出力": asks for the outline file (CommonDialog1)
// and the text file (CommonDialog2) and appends the sections in code page 932.
// Finished, or an outline without lines (even with the save dialog
// cancelled): the completion message. Otherwise a cancelled dialog stops
// silently, and any other stop (also an outline file that cannot be read,
// told before the save dialog) shows where and why (ExportResult::message)
// and no completion message; both FileName are "" again after either. The
// working directory is the same after the command as before.
void ExportPlainText(Prompts& prompts, CommonDialog& CommonDialog1, CommonDialog& CommonDialog2);
