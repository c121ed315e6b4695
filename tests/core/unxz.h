#pragma once

#include <QByteArray>

// The bytes an xz file holds (the corpus texts are kept compressed); empty,
// with a test failure, when they cannot be read.
QByteArray unxz(const QByteArray& packed);
