#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// One HTTP GET on a thread of its own, its body written to an open file as it arrives.
// The transfer reads from the connection only as fast as it writes to the file, so no
// answer, however long or fast, is held in memory. Progress and the end come back to
// the thread that started it, as signals; cancel() ends it at the next piece and no
// signal follows.
class FileFetch : public QObject
{
    Q_OBJECT
public:
    enum Failure { None, NoAnswer, Network, StalledFor, TooLong, WriteFailed };

    struct Result
    {
        int status = 0;             // 0: no answer
        qint64 announced = -1;      // Content-Length, -1 when none
        bool encoded = false;       // the answer carried a Content-Encoding
        qint64 bodyBytes = 0;       // of the answer, whatever its status
        qint64 written = 0;         // to the file (2xx answers only)
        Failure failure = None;
        QString detail;             // the transfer library's words for a network failure
    };

    // fd: a descriptor of the file the body goes to (duplicated; the caller keeps its own).
    // limit: the most the body may have (-1: no limit); stallMs: the silence that ends it.
    FileFetch(const QString &url, int fd, qint64 limit, int stallMs, QObject *parent = nullptr);
    ~FileFetch() override;

    void start();
    // Stops the transfer; no signal comes after this.
    void cancel();

signals:
    void progress(qint64 received, qint64 total);
    void finished(const FileFetch::Result &result);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
};

Q_DECLARE_METATYPE(FileFetch::Result)
