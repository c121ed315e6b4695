#pragma once

#include <QPixmap>
#include <QString>

// A picture at the size its drawing declares (the icons are 32 × 32), never
// stretched, drawn for the screen's pixel density so that it stays sharp.
QPixmap naturalSizePicture(const QString& svgPath);
