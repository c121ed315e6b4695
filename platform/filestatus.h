#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// What went wrong with a file, in enough detail for a message that tells the
// user what happened and what to do. Every file operation of the program
// reports one of these instead of showing anything itself.
enum class FileFailure {
  None,
  InvalidName,      // the name may not name a file of the document (detail says why)
  Missing,          // the file does not exist
  NotAFile,         // a folder or other non-file stands under that name
  ReadOnly,         // the file exists but may not be written
  ReadFailed,       // open or read failed (detail: the system's reason)
  WriteFailed,      // open, write or the final replace failed (detail: the system's reason)
  DeleteFailed,     // the file could not be removed (detail: the system's reason)
  Damaged,          // read, but the bytes were not all valid; the text that was there is delivered
  TooLong,          // a section text of more than 65,535 bytes (amount: its size in bytes)
  Unrepresentable,  // a character without a code page 932 code (character, position)
  TooManyEntries,   // an outline longer than the list can hold (amount: the limit)
};

// A character that code page 932 cannot hold, where it stands in its text.
struct UnsavableCharacter {
  char32_t character = 0;   // a surrogate pair is one character; a lone surrogate stands for itself
  qsizetype position = -1;  // UTF-16 index of its first unit
  qsizetype length = 1;     // its UTF-16 units: 2 for a pair
  // Its place as the user counts, from 1: a pair is one character, and the
  // selector that keeps a duplicate code is none, since neither shows.
  qsizetype ordinal = 0;
  bool operator==(const UnsavableCharacter&) const = default;
};

// The characters of text, from the index from on, that code page 932 cannot
// hold, as the encoder judges them: damaged bytes and the selectors of
// duplicate codes are written, so they are not among them. At most limit are
// returned (a negative limit: all); total, when given, receives how many there
// are in all. from must not fall inside a surrogate pair.
QList<UnsavableCharacter> findUnsavableCharacters(QStringView text, qsizetype from = 0, qsizetype limit = -1,
                                                  qsizetype* total = nullptr);
// The units of the character at text[i] when code page 932 cannot hold it (1,
// or 2 for a surrogate pair), else 0.
qsizetype unsavableLengthAt(QStringView text, qsizetype i);

struct FileStatus {
  // How many unsavable characters a message lists by name; the rest are counted.
  static constexpr qsizetype kListedCharacters = 10;

  FileFailure failure = FileFailure::None;
  QString name;             // the file or entry text concerned
  QString detail;           // the system's reason, or what is wrong with the name
  qint64 amount = 0;        // size or limit, for TooLong and TooManyEntries; Unrepresentable: how many
  qsizetype position = -1;  // Unrepresentable: index in the text of the first; Damaged: byte offset
  char32_t character = 0;   // Unrepresentable: the first such character
  // Unrepresentable: the first kListedCharacters of them, when the whole text
  // was looked through; empty when only the first is known (character, position).
  QList<UnsavableCharacter> unsavable;

  bool ok() const { return failure == FileFailure::None; }

  // One or two Japanese sentences for a message box.
  QString message() const;

  static FileStatus success() { return {}; }
  // Unrepresentable for the text of name, with every unsavable character
  // from the first one, at index first, on.
  static FileStatus unsavableIn(const QString& name, QStringView text, qsizetype first = 0);
  static FileStatus fail(FileFailure failure, const QString& name, const QString& detail = {}) {
    FileStatus s;
    s.failure = failure;
    s.name = name;
    s.detail = detail;
    return s;
  }
};
