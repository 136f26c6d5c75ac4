#pragma once

// The browser engine's sandbox cannot run for the root user, and the engine ends the whole
// process when asked to run as root with it. As root, and only then, the sandbox is switched off
// the documented way (QTWEBENGINE_DISABLE_SANDBOX) before the engine starts.
class BrowserSandbox
{
public:
    BrowserSandbox() = delete;

    // Returns true when the process runs as root and the sandbox is now off.
    static bool switchOffForRoot();
};
