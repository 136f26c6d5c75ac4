#include "AppFolder.h"
#include "AsideFolder.h"
#include "AsideWork.h"
#include "DownloadUpdaterThread.h"
#include "ExitWatch.h"
#include "FfmpegLog.h"
#include "Globals.h"
#include "HeldWorkBoxes.h"
#include "InstanceChannel.h"
#include "LoadingDialog.h"
#include "Logger.h"
#include "MainWidget.h"
#include "PageUploadThread.h"
#include "RefusedServiceNotice.h"
#include "Settings.h"
#include "SingleInstanceApplication.h"
#include "StartTermination.h"
#include "UpdaterLauncher.h"
#include "UploadRecordThread.h"
#include "VlcCommon.h"

#include <QFile>
#include <QTimer>

#include <cstdlib>

int main(int argc, char *argv[])
{
    // The cloud disk's browser engine (loaded later, as a module) needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    SingleInstanceApplication app(argc, argv);
    Globals::watchProgramEnd();
    // FFmpeg, whoever uses it, writes to the daily log only.
    FfmpegLog::install();

    // Shutdown, logout or a closed terminal: the page on screen is saved as at a quit. Caught
    // from here on, so that a signal during start-up is not the default end: a box of the start
    // is closed, and the quit sequence runs once the main window exists.
    StartTermination termination;

    // The boxes of the start speak the user's language and look as the program's (nothing is
    // written before the channel is held).
    Globals::initResources();
    Globals::makeTranslators();
    Globals::loadLanguage(false);
    QGuiApplication::setApplicationDisplayName(QObject::tr("Brasko"));
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    if (styleSheet.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
        styleSheet.close();
    }

    InstanceChannel channel;
    QString refusal;
    switch (SingleInstanceApplication::claimChannel(channel, &refusal)) {
    case SingleInstanceApplication::FirstInstance:
        break;
    case SingleInstanceApplication::AlreadyRunning:
        ExitWatch::markOrderlyEnd();
        std::exit(0);
    case SingleInstanceApplication::ChannelRefused:
        if (!termination.signalNumber())
            SingleInstanceApplication::tellStartRefused(refusal);
        ExitWatch::markOrderlyEnd();
        return 1;
    }

    Globals::initGlobals();
    // Before any request: a service on this machine that is not the user's is told of once.
    RefusedServiceNotice::install();
    AppFolder::makePrivate(QCoreApplication::applicationDirPath());
    AppFolder::removeInterruptedWrites();
    VlcCommon::setPluginPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    Settings::initDefaults();
    Globals::loadLanguage();
    Globals::syncAutoStart();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (Settings().isUpdater()) {
        QString error;
        if (UpdaterLauncher::start(&error)) {
            Logger::s_add(QStringLiteral("Startup successful"));
            ExitWatch::markOrderlyEnd();
            return 0;
        }
        Logger::s_add(error);
        Logger::s_add(QStringLiteral("Startup failed"));
        // The update cannot be applied: open normally instead of failing at every start.
        Settings().setUpdater(false);
    }

    // What a quit kept aside because it could not be written comes back before the board reads
    // its pages; the teacher is told once the board is up.
    const AsideWork::Report broughtBack = AsideWork::bringBack(AsideFolder::existing(AsideFolder::candidates()));

    LoadingDialog *loading = new LoadingDialog(nullptr);
    loading->show();
    loading->startCloseTimer(1000);

    app.checkForUpdate();

    // A start made meanwhile is answered now, not only once the window is made, and brings the
    // whiteboard forward then.
    const bool startedMeanwhile = channel.takePendingConnections();
    MainWidget mainWidget;
    QObject::connect(&channel, &InstanceChannel::newConnection, &mainWidget, &MainWidget::appAlreadyRunning);
    QObject::connect(&channel, &InstanceChannel::newConnection, &channel,
                     [&channel] { channel.takePendingConnections(); });
    mainWidget.show();
    if (Globals::getAppSelfStarting())
        mainWidget.switchToDesk();
    // A start made while this one was starting still brings the whiteboard forward.
    if (channel.takePendingConnections() || startedMeanwhile)
        mainWidget.appAlreadyRunning();

    if (!broughtBack.isEmpty())
        QTimer::singleShot(0, &mainWidget, [broughtBack] { HeldWorkBoxes::tellBroughtBack(broughtBack); });

    termination.setQuitSequence([&mainWidget] { mainWidget.quitUnattended(); });

    Globals::uploadRecordThread->start(QThread::InheritPriority);
    // Pages and marks whose upload an earlier run left waiting go up now.
    Globals::pageUploadThread->startRun();
    const int code = QApplication::exec();
    const bool alone = Globals::endBackgroundWork();
    // A restart after an updater download starts the new process only now, with
    // the channel closed, so that it does not find this one still running.
    channel.close();
    DownloadUpdaterThread::startRequestedRestart();
    ExitWatch::markOrderlyEnd();
    // A thread still running would meet the process taking itself apart: it ends here.
    if (!alone)
        std::_Exit(code);
    return code;
}
