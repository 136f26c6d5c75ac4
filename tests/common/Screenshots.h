#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

// Keeps a picture of w at its real size in <bin>/screenshots/<name>.png, for people to look at.
inline bool keepScreenshot(QWidget *w, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    return w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The program's style sheet, as start-up applies it.
inline QString programStyleSheet()
{
    QFile f(QStringLiteral(":/resources/qss/default.qss"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
