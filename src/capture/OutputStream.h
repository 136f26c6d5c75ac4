#pragma once

#include "AudioEndpoint.h"
#include "AvPointers.h"

#include <QByteArray>
#include <QtGlobal>

struct AVCodecContext;
struct AVFilterContext;
struct AVStream;

// The encoder state of one path of a recording (video, microphone or speaker). The two
// audio paths share one stream and one encoder.
struct OutputStream
{
    AVStream *stream = nullptr;        // owned by the output context
    AVCodecContext *encoder = nullptr; // owned by CaptureEncoder
    qint64 nextPts = 0;
    AvFramePtr frame;
    SwsContextPtr scaler;                // video: BGRA to YUV 4:2:0
    bool hasFrame = false;               // video: frame holds the last picture sent
    SwrContextPtr resampler;             // audio: device format to encoder format
    AvAudioFifoPtr fifo;                 // audio: converted samples not yet framed
    WaveFormat inputFormat;              // audio: the source's format
    QByteArray leftover;                 // audio: bytes of an incomplete device frame
    bool inputEnded = false;             // audio: the source is done and the resampler flushed
    bool started = false;                // audio: the sound reached time 0 of the take
    qint64 silence = 0;                  // audio: samples of silence put in (before and between sound)
    qint64 framesTaken = 0;              // audio: device frames converted since time 0
    int offSide = 0;                     // audio: the last packet lay beyond the slack: after (1), before (-1)
    bool moving = false;                 // audio: a move left out a whole packet and goes on
    int moves = 0;                       // audio: times the sound was moved to its capture time
    AVFilterContext *mixInput = nullptr; // audio: this path's input of the mix (owned by the graph)
    bool mixEnded = false;               // audio: the end was sent to the mix
    bool sourceDrained = false;

    // Audio: samples of the file this path's sound has reached.
    qint64 placedSamples() const
    {
        return inputFormat.samplesPerSec > 0 ? silence + framesTaken * 44100 / inputFormat.samplesPerSec : silence;
    }
};
