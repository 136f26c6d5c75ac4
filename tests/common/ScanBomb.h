#pragma once

#include <QByteArray>
#include <QSize>

// Progressive JPEGs for the tests of the decoding bound: one as the common encoder writes it
// (10 scans, a camera's worst), and the same with its smallest scan (and the tables before it)
// written again and again: a few bytes a scan, for each of which a decoder passes over the
// whole picture.
namespace scanbomb {
// A progressive JPEG of size: a smooth gradient, so that its scans hold little.
QByteArray progressiveJpeg(const QSize &size);
// jpeg with scans in all, its smallest scan repeated before the end of the picture.
QByteArray withScans(const QByteArray &jpeg, int scans);
// The scans of jpeg, from its markers (for the fixture's own check).
int scansOf(const QByteArray &jpeg);
} // namespace scanbomb
