#pragma once

#include <QString>

#include <functional>
#include <memory>

// The shared-mode format of an audio endpoint, in the terms of a wave format header.
struct WaveFormat
{
    enum Tag { Pcm = 1, IeeeFloat = 3, ALaw = 6, MuLaw = 7, Extensible = 0xFFFE };
    enum SubFormat { SubNone = 0, SubPcm = 1, SubIeeeFloat = 3 };

    int formatTag = 0;
    int channels = 0;
    int samplesPerSec = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;      // bytes per frame (all channels)
    int subFormat = SubNone; // only for the extensible tag

    bool isValid() const { return formatTag != 0 && channels > 0 && samplesPerSec > 0 && blockAlign > 0; }
};

// One audio endpoint: the default microphone (type 1) or what the speakers play (type 2).
// open() finds the device; start() sets up and starts the capture stream on the calling
// thread; then size() / read() / release() take the captured packets one at a time, as long
// as lost() is false. close() stops and releases everything; the endpoint can be opened again.
class AudioEndpoint
{
public:
    enum Status { Ok, Lost, Failed };

    virtual ~AudioEndpoint() = default;

    virtual bool open() = 0;
    // False with the failed step's text in *error.
    virtual bool start(bool loopback, QString *error) = 0;
    virtual WaveFormat format() const = 0;
    // Frames the device buffers for this stream.
    virtual int bufferFrames() const = 0;
    // Frames of the next packet; 0 when nothing is captured.
    virtual int size(Status *status) = 0;
    // The next packet: its data (null for a gap), its frames and whether it is silence.
    virtual const char *read(int *frames, bool *silent, Status *status) = 0;
    // Gives back the packet of the last read.
    virtual void release(int frames) = 0;
    // The wall-clock time in milliseconds at which the first frame of the packet of the last
    // read was captured; -1 when the device cannot tell.
    virtual qint64 capturedAt() const = 0;
    virtual bool lost() const = 0;
    // True when the device delivers silence itself while nothing is heard, so that an empty
    // answer only means the data is not there yet; false when it delivers nothing then.
    virtual bool deliversSilence() const = 0;
    virtual void close() = 0;

    // The endpoint of a device type (1 microphone, 2 speaker loopback); null for other types.
    static std::unique_ptr<AudioEndpoint> create(int deviceType);
    // Tests replace the endpoints; an empty function restores the real ones.
    using Factory = std::function<std::unique_ptr<AudioEndpoint>(int deviceType)>;
    static void setFactory(const Factory &factory);
};
