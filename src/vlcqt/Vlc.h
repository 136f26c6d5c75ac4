#pragma once

#include <QObject>

// Enumerations of the media-player layer.
namespace Vlc {
Q_NAMESPACE

// Same values as libvlc_state_t.
enum State { Idle = 0, Opening = 1, Buffering = 2, Playing = 3, Paused = 4, Stopped = 5, Ended = 6, Error = 7 };
Q_ENUM_NS(State)

} // namespace Vlc

Q_DECLARE_METATYPE(Vlc::State)
