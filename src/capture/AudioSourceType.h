#pragma once

// Which endpoint a sound source captures; the values are the device types of AudioEndpoint.
enum class AudioSourceType {
    None = 0,
    Microphone = 1,
    Speaker = 2 // what the speakers play
};
