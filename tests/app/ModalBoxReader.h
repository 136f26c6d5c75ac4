#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

// Reads the next modal message box of the program (title, subject, message with its wrapping
// breaks taken out, OK text), keeps its picture when a name is given and closes it with OK.
// A timer does it, from the moment the reader is made: the box runs an event loop of its own,
// which the code under test may be inside.
class ModalBoxReader
{
public:
    explicit ModalBoxReader(const QString &screenshot = QString());

    // Waits for the box; true once it was read.
    bool wait(int timeoutMs);
    QStringList texts() const { return m_texts; }

private:
    QString m_screenshot;
    QStringList m_texts;
    QTimer m_poll;
};
