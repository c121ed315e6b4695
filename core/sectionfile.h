#pragma once

#include "documentfolder.h"
#include "filestatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

// One section: the body text of an entry. Its file holds a 2-byte
// little-endian byte count, then that many bytes of code page 932 text; any
// bytes behind the record are left over from a longer text and ignored.
struct SectionRecord {
  QString text;
};

// The largest text, in code page 932 bytes, that the count can express.
inline constexpr qsizetype kMaxSectionBytes = 65535;

// All operations take entry texts, check them as section file names before
// any file is touched (failure: InvalidName), and report failures instead of
// showing anything. The file lies in the given folder (by default the working
// directory).

// Reads the section. A 0-byte file gives the empty text. A missing file fails
// (Missing) and is not created. A 1-byte file, a count past the end of the
// file or bytes that are not code page 932 give the text that is there and
// the failure Damaged.
FileStatus ReadSectionFile(const QString& entryText, SectionRecord& record, const DocumentFolder& where = {});
// The record of a section file's bytes, as ReadSectionFile decodes it, for a
// caller that holds the whole file already; whatever lies behind the record
// is not looked at. Fails (Damaged) as ReadSectionFile does.
FileStatus DecodeSectionBytes(const QString& entryText, QByteArrayView bytes, SectionRecord& record);

// Stores the text as the section, creating the file if needed. Bytes of a
// longer earlier record stay behind the new one and the file keeps its
// length. A text over 65,535 bytes (TooLong) or with a character that code
// page 932 cannot hold (Unrepresentable) is refused and nothing is written.
FileStatus WriteSectionFile(const QString& entryText, const QString& text, const DocumentFolder& where = {});

// Gives a new entry its file: a 0-byte file, unless a file of that name
// exists, which is then kept as it is.
FileStatus CreateSectionFile(const QString& entryText, const DocumentFolder& where = {});

// Copies the section to another name. With emptyTargetFirst the target ends
// as exactly the record; without it, a longer existing target keeps the
// bytes behind the record. The source stays in place. A damaged source is
// copied with its damaged bytes as they are.
FileStatus CopySectionFile(const QString& sourceEntryText, const QString& targetEntryText, bool emptyTargetFirst,
                           const DocumentFolder& where = {});

// Deletes exactly the one file the entry text names.
FileStatus DeleteSectionFile(const QString& entryText, const DocumentFolder& where = {});

// How many bytes of the record the text would take: exact for a text that
// can be saved; a character that code page 932 cannot hold counts as two, so
// that the figure still grows and shrinks with the text.
qsizetype SectionTextBytes(QStringView text);

// The file bytes of a record, as the writer builds them on top of an existing
// file's bytes (empty when there is none). Fails like WriteSectionFile.
FileStatus BuildSectionBytes(const QString& entryText, const QString& text, const QByteArray& oldBytes,
                             QByteArray& out);

// The section's whole file, the bytes behind the record included, for a
// caller that rebuilds or compares the file as a whole. A link is refused
// (NotAFile), never followed; a missing file fails (Missing). A file of
// kMaxSectionFileBytes (fileio.h) or more gives its first that many bytes:
// a caller that writes it back must refuse one of that size.
FileStatus ReadSectionFileBytes(const QString& entryText, QByteArray& bytes, const DocumentFolder& where = {});

// Writes a whole file in place of the old one. Empty: replaceFileAtomically,
// the writer of every section. Tests pass one that fails.
using WholeFileWriter = std::function<FileStatus(const QString& path, QByteArrayView bytes)>;

// Writes exactly these bytes as the section's file, replaced whole as every
// section write replaces it: a link at its name is replaced itself, never
// followed.
FileStatus WriteSectionFileBytes(const QString& entryText, QByteArrayView bytes, const DocumentFolder& where = {},
                                 const WholeFileWriter& write = {});
