#pragma once

#include <QString>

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

struct FileStatus {
  FileFailure failure = FileFailure::None;
  QString name;             // the file or entry text concerned
  QString detail;           // the system's reason, or what is wrong with the name
  qint64 amount = 0;        // size or limit, for TooLong and TooManyEntries
  qsizetype position = -1;  // Unrepresentable: index in the text; Damaged: byte offset
  char32_t character = 0;   // Unrepresentable: the character

  bool ok() const { return failure == FileFailure::None; }

  // One or two Japanese sentences for a message box.
  QString message() const;

  static FileStatus success() { return {}; }
  static FileStatus fail(FileFailure failure, const QString& name, const QString& detail = {}) {
    FileStatus s;
    s.failure = failure;
    s.name = name;
    s.detail = detail;
    return s;
  }
};
