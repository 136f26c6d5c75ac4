#pragma once

#include <QTemporaryDir>

// The browser engine as a test process runs it, set up before the application object: software
// drawing (an X server without a GPU), the sandbox switched off for root only (as the program
// does), a profile (cookies, cache) of this run only, and shared OpenGL contexts. It lives as
// long as the process: the profile goes with it.
class BrowserEngineSetup
{
public:
    BrowserEngineSetup();

private:
    QTemporaryDir m_data;
};
