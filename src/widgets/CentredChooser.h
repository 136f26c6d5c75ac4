#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The choosers of files, folders and colours, opened as the Qt static functions open them but
// centred on the screen as every other window of the program (WindowLook::centreWhenShown).
// Each waits for the answer; an empty string or an invalid colour means cancelled.
class CentredChooser
{
public:
    CentredChooser() = delete;

    // An existing file; dir may name a file to select.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    static QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    static QColor colour(const QColor &initial, QWidget *parent, const QString &title);
};
