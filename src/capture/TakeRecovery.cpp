#include "TakeRecovery.h"

#include "AvErrorText.h"
#include "AvPointers.h"
#include "FileTrust.h"
#include "LocalProcess.h"
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {
const char kPartialSuffix[] = ".part";
// The samples the AAC encoder puts before the sound.
const int kAacPriming = 1024;

enum class Remux { Done, Unreadable, WriteFailed };

// Copies the streams of a take into an ordinary MP4; *videoPackets counts its pictures. A
// read error (a fragment cut off by the end of the program) ends the copy like the end of
// the file.
Remux remux(const QString &from, const QString &to, int *videoPackets)
{
    *videoPackets = 0;
    AvInputContextPtr in;
    const int opened = avformat_open_input(avInOut(in), QFile::encodeName(from).constData(), nullptr, nullptr);
    if (opened < 0 || avformat_find_stream_info(in.get(), nullptr) < 0)
        return Remux::Unreadable;
    AvOutputContextPtr out;
    const QByteArray target = QFile::encodeName(to);
    avformat_alloc_output_context2(avInOut(out), nullptr, "mp4", target.constData());
    if (!out)
        return Remux::WriteFailed;
    QVector<int> map(int(in->nb_streams), -1);
    // The fragmented file's sound starts with the encoder's priming samples at time 0; the
    // ordinary file puts them before 0, where its edit list skips them.
    QVector<int64_t> shift(int(in->nb_streams), 0);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *source = in->streams[i];
        const AVMediaType type = source->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream *stream = avformat_new_stream(out.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
            return Remux::WriteFailed;
        stream->codecpar->codec_tag = 0;
        stream->time_base = source->time_base;
        map[int(i)] = stream->index;
        if (type == AVMEDIA_TYPE_AUDIO && source->codecpar->sample_rate > 0) {
            const int priming = source->codecpar->initial_padding > 0           ? source->codecpar->initial_padding
                                : source->codecpar->codec_id == AV_CODEC_ID_AAC ? kAacPriming
                                                                                : 0;
            shift[int(i)] = av_rescale_q(priming, AVRational{1, source->codecpar->sample_rate}, source->time_base);
        }
    }
    AvDictionaryPtr options;
    av_dict_set(avInOut(options), "video_track_timescale", "15", 0);
    if (avio_open(&out->pb, target.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.get(), avInOut(options)) < 0)
        return Remux::WriteFailed;
    AvPacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const int index = map.value(packet->stream_index, -1);
        if (index < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        if (in->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++*videoPackets;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift[packet->stream_index];
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift[packet->stream_index];
        av_packet_rescale_ts(packet.get(), in->streams[packet->stream_index]->time_base,
                             out->streams[index]->time_base);
        packet->stream_index = index;
        packet->pos = -1;
        if (av_interleaved_write_frame(out.get(), packet.get()) < 0)
            return Remux::WriteFailed;
    }
    if (av_write_trailer(out.get()) < 0 || avio_closep(&out->pb) < 0)
        return Remux::WriteFailed;
    return Remux::Done;
}
} // namespace

QString TakeRecovery::partialPath(const QString &takePath)
{
    const QFileInfo take(takePath);
    return take.dir().filePath(QLatin1Char('.') + take.fileName() + QLatin1String(kPartialSuffix));
}

std::unique_ptr<QLockFile> TakeRecovery::lockTake(const QString &takePath)
{
    const QString lockPath = partialPath(takePath) + QStringLiteral(".lock");
    // A held lock file is read to find its holder: nothing else than a regular file is.
    QString why;
    if (FileTrust::examine(lockPath, FileTrust::RefuseLinks, &why) == FileTrust::NotRegular) {
        Logger::s_add(QStringLiteral("TakeRecovery: %1 skipped: %2").arg(lockPath, why));
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Only a lock of a process no longer running is stale, however long a take lasts.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    // On a full disk the lock's own check of a stale lock cannot be made (it needs a file of
    // its own): a lock a process of this machine left when it ended is removed here.
    qint64 pid = 0;
    QString host, application;
    if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &application) &&
        host == QSysInfo::machineHostName() && !LocalProcess::isRunning(pid)) {
        lock->removeStaleLockFile();
        if (lock->tryLock(0))
            return lock;
    }
    // A disk too full for the lock file: a process that records the take holds one there, so
    // where there is none, nobody does.
    if (lock->error() == QLockFile::UnknownError && !QFileInfo::exists(lockPath)) {
        Logger::s_add(QStringLiteral("TakeRecovery: no room for the lock of %1, which no process holds").arg(takePath));
        return lock;
    }
    return nullptr;
}

QStringList TakeRecovery::interruptedTakes(const QString &folder)
{
    QStringList takes;
    const QDir dir(folder);
    const QStringList partials =
        dir.entryList({QStringLiteral(".*") + QLatin1String(kPartialSuffix)}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &partial : partials) {
        const QString name = partial.mid(1, partial.size() - 1 - int(sizeof(kPartialSuffix) - 1));
        if (!name.isEmpty() && lockTake(dir.filePath(name)))
            takes << dir.filePath(name);
    }
    return takes;
}

bool TakeRecovery::recover(const QString &takePath)
{
    const std::unique_ptr<QLockFile> lock = lockTake(takePath);
    if (!lock)
        return false;
    // FFmpeg opens the take itself: what is not a regular file is never handed to it, nor
    // removed as an empty take.
    QString why;
    if (FileTrust::examine(takePath, FileTrust::RefuseLinks, &why) == FileTrust::NotRegular) {
        Logger::s_add(QStringLiteral("TakeRecovery: %1 skipped: %2").arg(takePath, why));
        return false;
    }
    const QString partial = partialPath(takePath);
    int pictures = 0;
    const Remux result = remux(takePath, partial, &pictures);
    if (result == Remux::Done && pictures > 0 &&
        std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(takePath).constData()) == 0) {
        Logger::s_add(QStringLiteral("TakeRecovery: an unfinished take recovered: ") + takePath);
        return true;
    }
    QFile::remove(partial);
    // Nothing was recorded before the take ended: not a picture, or not even the header.
    if ((result == Remux::Done && pictures == 0) || QFileInfo(takePath).size() == 0) {
        QFile::remove(takePath);
        Logger::s_add(QStringLiteral("TakeRecovery: an unfinished take without pictures removed: ") + takePath);
        return false;
    }
    if (!QFile::exists(takePath))
        return false;
    // The take itself still plays up to its last fragment.
    Logger::s_add(QStringLiteral("TakeRecovery: an unfinished take kept as it is: ") + takePath);
    return true;
}
