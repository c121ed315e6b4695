#pragma once

#include "filestatus.h"
#include "twips.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The settings file "cne.ini": the editor's colours and font size and the outer
// places and sizes of the main window and the outline window, kept from one
// run to the next. Eleven lines in code page 932, each a four-character key
// and its value, CR LF after every line.

// The display settings kept between runs: colours as colour values (0x00BBGGRR,
// or 0x80000000 + n for system colour n), everything else as 32-bit floats
// (font size in points; window places and sizes in twips, outer frame).
struct DisplaySettings {
  qint32 backColor = qint32(0x80000005);  // -2147483643: the system's window background
  qint32 textColor = qint32(0x80000008);  // -2147483640: the system's window text
  float fontSize = 9;
  float mokujiLeft = 0, mokujiTop = 0, mokujiWidth = 0, mokujiHeight = 0;
  float mainLeft = 0, mainTop = 0, mainWidth = 0, mainHeight = 0;

  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// The number of lines the file holds.
inline constexpr int kSettingsLineCount = 11;

// The whole file: the eleven lines 背景色: 文字色: 文字幅: 目次左: 目次上: 目次幅:
// 目次高: 主の左: 主の上: 主の幅: 主の高:, each key directly followed by its value
// (colours as signed decimal integers, the rest as FormatSettingsFloat gives
// them) and CR LF, in code page 932. Never fails.
QByteArray FormatSettings(const DisplaySettings& s);

// Reads lines 1 to 11 in order. Of each line the first four characters are
// skipped whatever they are (the key is never compared); the rest, with
// white space around it ignored, is the value: lines 1 and 2 a signed
// 32-bit decimal integer, lines 3 to 11 a finite 32-bit float in decimal,
// exponent notation also accepted. Reading stops at the first broken line: a
// missing line, a line shorter than five characters, a value that is not a
// number, or one outside its type's range (a float that would become infinite
// or, though not zero, round to zero). Returns how many leading lines were
// valid; `out` takes their values and keeps its own for the rest. A line ends
// at CR LF or a lone LF; a last line without line end counts; lines after the
// eleventh are ignored.
int ParseSettings(const QByteArray& bytes, DisplaySettings& out);

// A float as the file keeps it: rounded to at most 7 significant digits
// (nearest, ties to even), '.' as the point, no trailing zeros, no point for a
// whole value, '-' for negatives, "0" for both zeros (9 → "9", 10.5 → "10.5",
// -150 → "-150", 1/3.f → "0.3333333", 1e7 → "10000000"). Always in fixed
// notation, also for huge and tiny values: the largest float prints as
// "340282300000000000000000000000000000000" and ParseSettings reads every
// result back to a float that prints the same. Infinities and NaN have no
// such form and give the empty text, which makes the reader stop at that line.
QString FormatSettingsFloat(float value);

// The room the screens present give the windows, in twips: the size of the
// virtual desktop (all screens together).
struct DesktopSize {
  double width = 0, height = 0;
};

// The largest desktop the window system can address (32767 pixels a side),
// for a reader that has no screens to ask.
inline constexpr DesktopSize kLargestDesktop = {32767.0 * kTwipsPerPixel, 32767.0 * kTwipsPerPixel};

// A window may lie this many desktop sizes away from the origin: a place
// off the screens is kept (the windows are moved back onto a screen when they
// show), one beyond that is no place a window was ever stored at.
inline constexpr double kPlaceReach = 4;

// How many of the leading `lines` values of s lie in the range their line
// allows on this desktop: a colour is a colour value that names a colour
// (isColourValue), the font size is 1 to 32767 points, a place is within
// kPlaceReach desktop widths (left) or heights (top) of 0 either way, and a
// size is at least one pixel (kTwipsPerPixel) and at most the desktop's width
// or height. A desktop larger than kLargestDesktop counts as that one, so
// every value in range converts to pixels without saturating.
int SettingsLinesInRange(const DisplaySettings& s, int lines, const DesktopSize& desktop);

// ParseSettings, then the range check: reading stops at the first line that
// is broken or out of range. Returns how many leading lines passed both; `out`
// takes their values and keeps its own for the rest.
int ParseSettingsWithin(const QByteArray& bytes, const DesktopSize& desktop, DisplaySettings& out);

// Where cne.ini lies: in programFolder when a file can be created there and
// the folder is not an installed program's (isInstalledProgramFolder), else
// in the per-user configuration folder
// (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)). The
// test creates and removes a temporary file, since file permissions alone do
// not tell what the administrator may write. Reading and writing use the
// same rule, so a stored file is found again at the next start.
QString SettingsFilePath(const QString& programFolder);

// Reads the file at path and applies its lines to `out` as ParseSettingsWithin
// does for the given desktop; linesRead tells how many lines applied. Fails
// with Missing when the file is absent, NotAFile or ReadFailed when it cannot
// be read; `out` is then untouched and linesRead 0. Broken lines and values
// out of range are no failure: reading stops there. Only the start of an
// oversized file is read, and a line cut by that limit counts as missing.
FileStatus ReadSettingsFile(const QString& path, DisplaySettings& out, int& linesRead,
                            const DesktopSize& desktop = kLargestDesktop);

// Replaces the file at path with FormatSettings(s) as a whole, creating the
// per-user configuration folder first when path lies in it and it is missing.
// Any other missing folder is not created. On failure (ReadOnly, NotAFile,
// WriteFailed) the old file, or its absence, stays as it was, and the
// FileStatus names the path and the reason.
FileStatus StoreSettingsFile(const QString& path, const DisplaySettings& s);
