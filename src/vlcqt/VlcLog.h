#pragma once

struct libvlc_instance_t;

// What libVLC tells of an instance's work. Its errors go to the daily log as
// "libvlc <module>: <text>" (addresses without their queries; at most kLinesPerMinute lines a
// minute, the rest counted), in place of the process's error output; warnings and debug
// messages go nowhere.
// Before software pictures the decoder offers the memory output pictures that stay in the
// graphics card (VA-API, VDPAU), which no memory output can hand over: the players refuse them
// (refusedHardwarePictures) and libVLC then writes three error lines about the video output it
// could not make. Those are the answer the player chose, logged once as such, not as errors.
class VlcLog
{
public:
    VlcLog() = delete;

    static constexpr int kLinesPerMinute = 30;

    // Sends the instance's messages here; before any other call on it.
    static void attach(libvlc_instance_t *core);
    // A player's format answer refused pictures of this chroma (four characters); any thread.
    static void refusedHardwarePictures(const char *chroma);
};
