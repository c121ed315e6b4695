#pragma once

#include <QByteArray>

// The bytes an xz file holds: the real texts of tests/data/corpus are kept
// compressed. Empty when they cannot be unpacked, which no corpus text is.
QByteArray unxz(const QByteArray& packed);
