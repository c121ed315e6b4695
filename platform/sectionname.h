#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// Whether a text may serve as the name of a section file in a document folder.
// The rule is the same on every platform, so that a document folder moves
// between Windows and Linux intact: a name that Windows would refuse, change
// or take as a device is refused on Linux as well.
struct SectionNameCheck {
  enum Problem {
    None,
    Empty,
    ForbiddenCharacter,  // \ / : * ? " < > | or a control character (offending: those found)
    DotName,             // "." or ".."
    ReservedDeviceName,  // CON, NUL, COM1 … also with an extension (offending: the device)
    TrailingDotOrSpace,  // Windows would drop it
    TooLong,             // over 255 UTF-16 units or 255 bytes of the file system's encoding
    Unrepresentable,     // characters that code page 932 cannot hold (offending: them, described)
    DamagedBytes,        // bytes kept from an outline line that is not code page 932
    ReservedFileName,    // the outline file being edited, the backup file or the lock file
  };
  Problem problem = None;
  QString offending;

  bool ok() const { return problem == None; }
  // A Japanese message that says which characters or names are not allowed.
  QString message() const;
};

// The file names a document folder keeps for itself; no section may take
// them. The outline's backup copy, written beside it on Save:
inline constexpr char16_t kBackupFileName[] = u"CNE_BackUp_File.BUP";
// The lock file the folder holds while a copy of カルネア has the document
// open (see DocumentLock):
inline constexpr char16_t kLockFileName[] = u"CNE_Lock_File.LCK";
// Both, as the name check and the export's refusal of the document's own
// files take them. The outline file being edited is reserved as well, under
// whatever name it has.
inline constexpr std::u16string_view kReservedFileNames[] = {kBackupFileName, kLockFileName};

// The outline file of the tutorial document, in the tutorial folder.
inline constexpr char16_t kTutorialOutlineName[] = u"tutorial.cne";

// Checks an entry text as a section file name. outlineFileName is the file
// name (without folder) of the outline file being edited, or empty.
SectionNameCheck checkSectionName(QStringView entryText, QStringView outlineFileName = {});

inline bool isValidSectionName(QStringView entryText, QStringView outlineFileName = {}) {
  return checkSectionName(entryText, outlineFileName).ok();
}
