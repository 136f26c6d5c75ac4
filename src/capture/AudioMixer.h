#pragma once

#include "AvPointers.h"

struct AVFilterContext;

// The filter graph that mixes the speaker and the microphone paths into the frames of the
// audio encoder: input "in0" the speakers, "in1" the microphone, output "out".
class AudioMixer
{
public:
    // Builds the graph of the description for frames of frameSize samples; false with the
    // failure logged.
    bool init(const char *description, int frameSize);
    // A graph exists (also one whose set-up failed).
    bool isActive() const { return m_graph != nullptr; }
    AVFilterContext *speakerInput() const { return m_speakerInput; }
    AVFilterContext *micInput() const { return m_micInput; }
    AVFilterContext *output() const { return m_output; }
    void reset();

private:
    AvFilterGraphPtr m_graph;
    AVFilterContext *m_speakerInput = nullptr; // the filters are owned by the graph
    AVFilterContext *m_micInput = nullptr;
    AVFilterContext *m_output = nullptr;
};
