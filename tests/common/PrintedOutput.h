#pragma once

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// What a stretch of a test printed: the error output (descriptor 2) goes to a file of its own,
// and Qt's messages are kept (a copy of a log line on the error output goes through them; the
// test's own handler would print them on its output instead). From begin() to end() or the end
// of the object.
class PrintedOutput
{
public:
    PrintedOutput() = default;
    ~PrintedOutput() { end(); }
    PrintedOutput(const PrintedOutput &) = delete;
    PrintedOutput &operator=(const PrintedOutput &) = delete;

    bool begin()
    {
        if (!m_file.open())
            return false;
        std::fflush(stderr);
        m_saved = ::dup(2);
        if (m_saved < 0 || ::dup2(m_file.handle(), 2) != 2)
            return false;
        {
            QMutexLocker lock(&mutex());
            kept().clear();
        }
        m_previous = qInstallMessageHandler(&PrintedOutput::keep);
        m_on = true;
        return true;
    }

    void end()
    {
        if (!m_on)
            return;
        qInstallMessageHandler(m_previous);
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_on = false;
    }

    // Read from the start through a handle of its own: the writes on the error output moved the
    // offset the file shares with it to the end.
    QByteArray errorOutput() const
    {
        QFile printed(m_file.fileName());
        return printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
    }

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return kept();
    }

    // The first text printed either way that holds one of words; empty when none does.
    QString holding(const QStringList &words) const
    {
        QStringList printed = messages();
        printed.prepend(QString::fromLocal8Bit(errorOutput()));
        for (const QString &text : qAsConst(printed)) {
            for (const QString &word : words) {
                const int at = text.indexOf(word);
                if (at >= 0)
                    return text.mid(qMax(0, at - 200), 600);
            }
        }
        return QString();
    }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&mutex());
        kept().append(text);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &kept()
    {
        static QStringList messages;
        return messages;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
    bool m_on = false;
};
