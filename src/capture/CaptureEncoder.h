#pragma once

#include "AudioEndpoint.h"
#include "AvPointers.h"
#include "OutputStream.h"

#include <QByteArray>

struct AVFormatContext;

// The encoders and the muxer of one recording: the output file with its H.264 stream and
// the AAC stream the microphone and the speakers share. Owns the output context and the
// encoders; the paths' frames, scalers and resamplers stay with the paths.
class CaptureEncoder
{
public:
    // The output context for the file, its format deduced from the name (MPEG otherwise).
    bool createOutput(const QByteArray &name);
    AVFormatContext *output() const { return m_output.get(); }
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
    // Opens the file of a format that writes one.
    bool openFile(const QByteArray &name);
    bool writeHeader();
    bool writeTrailer();
    // Closes that file; false when closing failed.
    bool closeFile();

    // Frees the encoders and the output context, the file closed if still open.
    void close();

    static AvFramePtr allocPicture(int pixelFormat, int width, int height);
    static AvFramePtr allocAudioFrame(int sampleFormat, int sampleRate, int sampleCount);

private:
    AvOutputContextPtr m_output;
    AvCodecContextPtr m_videoEncoder;
    AvCodecContextPtr m_audioEncoder;
    int m_audioFrameSize = 0;
};
