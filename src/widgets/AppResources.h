#pragma once

// The pictures, style sheet and catalogues compiled into the program.
class AppResources
{
public:
    AppResources() = delete;

    // Registers the embedded resources and the font names they use (also for tests).
    static void initResources();
};
