#pragma once

#include "AudioEndpoint.h"

#include <QByteArray>
#include <QtGlobal>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFilterContext;
struct AVFrame;
struct AVStream;
struct SwrContext;
struct SwsContext;

// The encoder state of one path of a recording (video, microphone or speaker). The two
// audio paths share one stream and one encoder.
struct OutputStream
{
    AVStream *stream = nullptr;
    AVCodecContext *encoder = nullptr;
    qint64 nextPts = 0;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;          // video: BGRA to YUV 4:2:0
    bool hasFrame = false;                 // video: frame holds the last picture sent
    SwrContext *resampler = nullptr;       // audio: device format to encoder format
    AVAudioFifo *fifo = nullptr;           // audio: converted samples not yet framed
    WaveFormat inputFormat;                // audio: the source's format
    QByteArray leftover;                   // audio: bytes of an incomplete device frame
    bool inputEnded = false;               // audio: the source is done and the resampler flushed
    AVFilterContext *mixInput = nullptr;   // audio: this path's input of the mix
    bool mixEnded = false;                 // audio: the end was sent to the mix
    bool encoderDone = false;
    bool sourceDrained = false;
};
