#pragma once

#include <QFile>

// The daily log: "<appDir>/logs/yyyyMMdd.log", one line "<yyyy-MM-dd hh:mm:ss> text\n"
// per call, the file opened and closed for every line. Safe from any thread. A line is written
// whole or not at all: one the disk has no room for is written before the next line, or as the
// application ends, once there is room (only printed when there never is).
class Logger : public QFile
{
    Q_OBJECT
public:
    explicit Logger(QObject *parent = nullptr);

    void setDailyFileName();

    // Writes the line only the first time this process asks for this exact text
    // (for conditions that every access meets again, such as a damaged file).
    static void s_addOnce(const QString &message);

    // What a line keeps of an answer from outside: the whole text when it is short, else
    // its first headBytes bytes and its length.
    static constexpr int kExcerptBytes = 512;
    static QString excerpt(const QByteArray &answer, int headBytes = kExcerptBytes);

    // Like s_add, without the copy on the error output: for messages of libraries that a
    // caller logs within a rate.
    static void s_addToFileOnly(const QString &message);

public slots:
    static void s_add(const QString &message);
    void add(const QString &message);

private:
    void appendLine(const QString &message);
};
