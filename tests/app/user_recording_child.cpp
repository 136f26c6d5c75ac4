// The road to a recording in a process of an ordinary user: the start bar's recording request
// with the real capture-source check, the registrar launcher (the program folder and the
// elevation tool from the arguments), the microphone check, the countdown and the recording
// bar. Stops the take after two seconds and opens its folder from the box that follows. The
// user is logged in: the take is queued for its upload (which finds no service).
// Arguments: <program folder> <elevation tool> <file the stand-in opener writes>.
// Ends with 0 once the folder reached the opener, 1 on a time-out.
#include "Globals.h"
#include "LoginUser.h"
#include "RegistrarLauncher.h"
#include "ScreenRecordWidget.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHostInfo>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    SingleInstanceApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QString elevationTool = QString::fromLocal8Bit(argv[2]);
    const QString opened = QString::fromLocal8Bit(argv[3]);
    Globals::initResources();
    // As the program: closing its windows does not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    StartBar bar;
    bar.road.runRegistrar = [&] {
        RegistrarLauncher launcher;
        launcher.setProgramFolder(programFolder);
        launcher.setElevationTool(elevationTool);
        launcher.run();
    };
    LoginUser::setUserLoginWXId(QStringLiteral("teacher"));
    // No network: no login prompt.
    bar.road.hostLookup = [&bar](const QString &, const std::function<void(const QHostInfo &)> &answer) {
        QHostInfo info;
        info.setError(QHostInfo::HostNotFound);
        QTimer::singleShot(0, &bar, [answer, info] { answer(info); });
    };

    // Answers each box: "Continue" without a microphone, "Open folder" after the take.
    bool folderAsked = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (bar.screenRecordWidget->isRecording() && bar.screenRecordWidget->recordSeconds() >= 2)
            bar.screenRecordWidget->stopRecorder();
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        const auto *subject = box->findChild<QLabel *>(QStringLiteral("label_subject"));
        const QString text = subject ? subject->text() : QString();
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        if (text.startsWith(QLatin1String("Recording teaching completed")))
            folderAsked = true;
        if (auto *ok = box->findChild<QAbstractButton *>(QStringLiteral("btn_ok")))
            ok->click();
    });
    poll.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (folderAsked && QFileInfo(opened).size() > 0)
            app.exit(0);
    });
    QTimer::singleShot(60000, &app, [&app] {
        std::fprintf(stderr, "time-out\n");
        app.exit(1);
    });
    QTimer::singleShot(0, &bar, &StartBar::onScreenRecorder);
    return app.exec();
}
