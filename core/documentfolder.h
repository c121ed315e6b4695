#pragma once

#include <QDir>
#include <QString>

// Where a document's section files lie: a folder, and the file name of the
// outline file in it, which no section may take over. An empty folder means
// the working directory at the moment a file is opened.
struct DocumentFolder {
  QString folder;
  QString outlineFileName;

  // The folder of an outline file, with that file's name reserved.
  static DocumentFolder ofOutlineFile(const QString& outlinePath);

  // The path of the file that an entry text names.
  QString filePath(const QString& entryText) const {
    return folder.isEmpty() ? entryText : QDir(folder).filePath(entryText);
  }
};
