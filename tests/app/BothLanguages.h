#pragma once

#include <QString>

#include <functional>

// The program's two interface languages for tests that look at its texts in each: runs body
// with the Chinese catalogue installed ("zh"), then with the English one ("en"). False when a
// catalogue does not load.
class BothLanguages
{
public:
    static bool run(const std::function<void(const QString &language)> &body);
};
