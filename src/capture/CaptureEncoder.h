#pragma once

#include "AudioEndpoint.h"
#include "AvPointers.h"
#include "OutputStream.h"

#include <QByteArray>

#include <atomic>
#include <memory>

extern "C" {
#include <libavutil/rational.h>
}

class QLockFile;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The encoders and the muxer of one recording: the output file with its H.264 stream and
// the AAC stream the microphone and the speakers share. Owns the output contexts and the
// encoders; the paths' frames, scalers and resamplers stay with the paths.
// An MP4 take is written twice: as a fragmented MP4 at its path, flushed fragment by
// fragment so that it plays up to the last second or so whatever ends the program, and as
// the ordinary MP4 in a partial file beside it, which replaces it when the take finishes.
class CaptureEncoder
{
public:
    CaptureEncoder();
    ~CaptureEncoder();
    // The output context for the file, its format deduced from the name (MPEG otherwise).
    bool createOutput(const QByteArray &name);
    bool hasVideoCodec() const;
    bool hasAudioCodec() const;

    bool addVideoStream(OutputStream *video, int width, int height);
    bool openVideo(OutputStream *video);
    bool addAudioStream(OutputStream *mic, OutputStream *speaker);
    bool openAudio(OutputStream *path, const WaveFormat &wave);
    // Samples per audio frame the encoder takes, known once the audio is open.
    int audioFrameSize() const { return m_audioFrameSize; }

    void dumpFormat(const QByteArray &name) const;
    // False for formats that write no file of their own (AVFMT_NOFILE).
    bool writesFile() const;
    // Opens the file (and the partial file) of a format that writes one.
    bool openFile(const QByteArray &name);
    bool writeHeader();
    // Sends a frame (null: the flush) to the path's encoder and writes every packet it has
    // ready. False when the frame was not encoded, or the file can no longer be written
    // (failed() then holds).
    bool encode(OutputStream *path, AVFrame *frame);
    // The take can go on no more: its file cannot be written, or the video encoder failed.
    bool failed() const { return m_failed; }
    // The file could not grow for want of room (a full disk, a quota, a file-size limit).
    bool noRoom() const;
    // The encoders have given their last packet (after their flush).
    bool videoDone() const { return m_videoDone; }
    bool audioDone() const { return m_audioDone; }
    // Writes the end of the file and closes it; the ordinary MP4 then replaces the take.
    // False when the file at the take's path is not complete.
    bool finishFile();
    // Ends a take whose file could not be written: the fragmented file at its path keeps what
    // was written, the partial ordinary file is emptied (its room given back) and left as
    // the mark of an unfinished take, and the take's lock is released for its recovery.
    void abandonFile();

    // Frees the encoders and the output contexts, the files closed if still open (a partial
    // file not finished is removed).
    void close();

    static AvFramePtr allocPicture(int pixelFormat, int width, int height);
    static AvFramePtr allocAudioFrame(int sampleFormat, int sampleRate, int sampleCount);

private:
    // Writes one packet of a stream, its times in the encoder's time base; false when the
    // file can no longer be written.
    bool writePacket(AVPacket *packet, const AVCodecContext *encoder, int streamIndex);
    AVStream *addStream(AVRational timeBase);
    bool copyParameters(const AVCodecContext *encoder, const AVStream *stream);

    QByteArray m_name;
    AvOutputContextPtr m_output;
    AvOutputContextPtr m_ordinary; // the partial file of an MP4 take
    QByteArray m_partialName;
    std::unique_ptr<QLockFile> m_takeLock;
    AvPacketPtr m_copy;
    AvCodecContextPtr m_videoEncoder;
    AvCodecContextPtr m_audioEncoder;
    int m_audioFrameSize = 0;
    std::atomic<bool> m_failed{false};
    int m_writeError = 0;
    bool m_videoDone = false;
    bool m_audioDone = false;
};
