/*
 * Splits an outline file's path into its absolute folder and reserved file name.
 */
#include "documentfolder.h"

#include <QFileInfo>

DocumentFolder DocumentFolder::ofOutlineFile(const QString& outlinePath) {
  const QFileInfo info(outlinePath);
  // An absolute folder fixes section lookups to the working directory at this call.
  return {info.absolutePath(), info.fileName()};
}
