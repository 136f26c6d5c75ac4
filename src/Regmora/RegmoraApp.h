#pragma once

// The registrar program: registers the screen-capture source "screen-capture-recorder" whose
// module lies in the program's own folder, naming it by its full path. No window, no options.
class CRegmoraApp
{
public:
    // Returns false: the program ends after this, without a message loop.
    bool InitInstance();
    // The outcome for the caller's log (0 registered); the caller reads nothing else.
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode = 1;
};

extern CRegmoraApp theApp;
