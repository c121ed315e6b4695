#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <ostream>

// "03 00 61" <-> bytes. Spaces are ignored when reading.
QByteArray fromHex(const char* hex);
std::string toHex(const QByteArray& bytes);

// A text from "U+65E5 U+672C" notation (code points, also outside the BMP).
QString fromCodePoints(const QString& notation);

QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Every file name and its bytes under a folder, for "nothing else changed" checks.
QString snapshotFolder(const QString& path);

// While it lives, the administrator's rights are set aside: run as root,
// file access is checked as for the user nobody, so that a read-only folder
// is read-only for the test too. Folders that user must enter need o+x.
class WithoutAdministratorRights {
public:
  WithoutAdministratorRights();
  ~WithoutAdministratorRights();
  WithoutAdministratorRights(const WithoutAdministratorRights&) = delete;
  WithoutAdministratorRights& operator=(const WithoutAdministratorRights&) = delete;

private:
  bool dropped_ = false;
};

// Places and sizes as readable text, for failure output: "x,y wxh", "x,y", "wxh".
std::string text(QRect r);
std::string text(QPoint p);
std::string text(QSize s);

// Readable failure output for Qt types.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
