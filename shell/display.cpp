#include "display.h"

#include <QtGlobal>

QString missingDisplayMessage() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
  // A platform named by the user (offscreen, wayland, xcb …) is taken as given.
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {};
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return {};
  return QStringLiteral(
      "カルネア: 画面が見つかりません（DISPLAY も WAYLAND_DISPLAY も設定されていません）。"
      "デスクトップの中で起動するか、xvfb-run scripts/run のように仮想画面を用意してください。");
#else
  return {};
#endif
}
