#pragma once

#include <QString>
#include <QStringList>

// Starts the registrar program "<appDir>/Regmora" with administrator rights and waits for its end
// without a time limit (the calling thread blocks), then pauses 500 ms with events processed. Not
// root: through the elevation tool (pkexec); root: directly. A refusal or failure is logged and
// changes nothing else; the caller looks for the screen source again.
class RegistrarLauncher
{
public:
    RegistrarLauncher();

    static QString registrarPath();
    void setElevationTool(const QString &absolutePath) { m_elevationTool = absolutePath; }
    void setRunningAsRoot(bool root) { m_root = root; }
    // The program and arguments run() starts.
    QStringList commandLine() const;
    // True when the registrar ran and ended with code 0.
    bool run();

private:
    QString m_elevationTool;
    bool m_root;
};
