#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CaptureManager;
class CaptureVideo;
class QProcess;
struct CapturedFrame;

// What the engine reported during one take.
struct Take
{
    QStringList errors;
    QStringList finished;
    int invalidated = 0;

    // Records the engine's signals, handled in the context object's thread.
    void watch(CaptureManager *engine, QObject *context);
};

// Names the file, watches the engine (take may be null) and starts it; the path, or empty
// when the engine refused to start.
QString beginTake(CaptureManager *engine, Take *take, const QString &path, QObject *context);

// The user's way: names the file, watches the engine (take may be null), starts the sources
// and runs a countdown to the wall-clock time given, then starts the take's clock at its end
// (*askedAt, when given, gets the time the start was asked for); false when the engine
// refused to start.
bool startAfterCountdown(CaptureManager *engine, Take *take, const QString &path, QObject *context, qint64 countdownEnd,
                         qint64 *askedAt = nullptr);

// The engine's audio endpoints: the sound server's, of the chosen types; none for the others.
void useRealEndpoints(bool mic, bool speaker);

// Starts the take driver (the program given: it records into the file of its first argument
// until it is killed, or exits after its second's milliseconds) in the application folder
// given, and waits for the start of its take: the numbers of its "clock" line (time 0 of the
// file, its window's base, when the start returned); empty when it started no take.
QList<qint64> startTakeDriver(QProcess *driver, const QString &program, const QString &appDir, const QStringList &args);

// Takes every picture the screen source has queued, oldest first, shows each to visit and
// gives it back.
void takeEveryQueuedPicture(CaptureVideo *video, const std::function<void(const CapturedFrame &)> &visit);

// Runs pactl; its output.
QString pactl(const QStringList &args);

// Low-latency listeners on sinks' monitors ("spk.monitor"): an idle null sink answers a new
// listener only after its current two-second block; a listener keeps it answering at once,
// as a sound card does. They run, and each has heard its sink, when this returns (none when
// one did not start or heard nothing).
QList<QProcess *> listenToMonitors(const QStringList &monitors, QObject *parent);
// Ends processes a test started (null ones are skipped).
void endProcesses(const QList<QProcess *> &processes);

// After a failed test: copies its takes (the files in dir named from prefix on) to
// <bin>/failed-takes/ for people to look at.
void keepFailedTakes(const QString &dir, const QString &prefix);

// What is missing of the X display and the sound server (with its null sinks "spk" and
// "mic") that scripts/test-env.sh starts; empty when both answer.
QString missingTestServers();
