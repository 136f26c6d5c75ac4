#pragma once

#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVDictionary;
struct AVFilterGraph;
struct AVFilterInOut;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

// Deleters of the FFmpeg objects the recording engine owns.
struct AvInputContextDeleter
{
    void operator()(AVFormatContext *p) const;
};

// Closes the file of an output context too, when it is still open.
struct AvOutputContextDeleter
{
    void operator()(AVFormatContext *p) const;
};

struct AvCodecContextDeleter
{
    void operator()(AVCodecContext *p) const;
};

struct AvFrameDeleter
{
    void operator()(AVFrame *p) const;
};

struct AvPacketDeleter
{
    void operator()(AVPacket *p) const;
};

struct SwrContextDeleter
{
    void operator()(SwrContext *p) const;
};

struct SwsContextDeleter
{
    void operator()(SwsContext *p) const;
};

struct AvAudioFifoDeleter
{
    void operator()(AVAudioFifo *p) const;
};

struct AvDictionaryDeleter
{
    void operator()(AVDictionary *p) const;
};

struct AvFilterGraphDeleter
{
    void operator()(AVFilterGraph *p) const;
};

// Frees the whole list.
struct AvFilterInOutDeleter
{
    void operator()(AVFilterInOut *p) const;
};

using AvInputContextPtr = std::unique_ptr<AVFormatContext, AvInputContextDeleter>;
using AvOutputContextPtr = std::unique_ptr<AVFormatContext, AvOutputContextDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using AvAudioFifoPtr = std::unique_ptr<AVAudioFifo, AvAudioFifoDeleter>;
using AvDictionaryPtr = std::unique_ptr<AVDictionary, AvDictionaryDeleter>;
using AvFilterGraphPtr = std::unique_ptr<AVFilterGraph, AvFilterGraphDeleter>;
using AvFilterInOutPtr = std::unique_ptr<AVFilterInOut, AvFilterInOutDeleter>;

// Hands an owned pointer to a function that takes T** and may free, replace or set it:
// f(avInOut(p)). What the function leaves in it is owned again when the call returns.
template<typename Ptr>
class AvInOut
{
public:
    explicit AvInOut(Ptr &owner)
        : m_owner(owner)
        , m_raw(owner.release())
    {}
    ~AvInOut() { m_owner.reset(m_raw); }
    AvInOut(const AvInOut &) = delete;
    AvInOut &operator=(const AvInOut &) = delete;
    operator typename Ptr::pointer *() { return &m_raw; }

private:
    Ptr &m_owner;
    typename Ptr::pointer m_raw;
};

template<typename Ptr>
AvInOut<Ptr> avInOut(Ptr &owner)
{
    return AvInOut<Ptr>(owner);
}
