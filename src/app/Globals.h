#pragma once

#include "SharedMutexes.h"

#include <QDir>
#include <QIcon>
#include <QMutex>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>

class QNetworkAccessManager;
class QTranslator;
class PageUploadThread;
class UploadRecordThread;

// Program-wide utilities and the process-wide objects. No instances. Most of it
// forwards to the classes of the lower layers that hold each part.
class Globals
{
public:
    Globals() = delete;

    // Process-wide objects, made by initGlobals and never deleted (the upload threads end
    // with endBackgroundWork).
    static QNetworkAccessManager *&networkAccessManager;
    static QTranslator *appTranslator;
    static QTranslator *qtTranslator;
    static QTranslator *qtBaseTranslator;
    static int currentLanguage;
    static UploadRecordThread *uploadRecordThread;
    // The thread of the pages and marks whose upload waits its turn.
    static PageUploadThread *pageUploadThread;
    static QString &userLoginWXId;

    // Registers the embedded resources and the font names they use (also for tests).
    static void initResources();
    static void initGlobals();
    // At the program's end, before it returns from main: the transfers under way end, and the
    // upload threads and the downloads left to end on their own with them (nothing runs beside
    // the process's own end); what the uploads held waits in its queue for the next start.
    // False when a download still runs after the wait.
    static bool endBackgroundWork();

    // The crash-dump filter, called by the crash handler with the fatal signal:
    // writes "<appDir>/dump/Brasko_yyyyMMdd_hhmmss.dmp" and returns 1 (end the process).
    static long topLevelExceptionFilter(int signalNumber, void *signalInfo, void *context);
    // Every end of the process leaves a trace: a fatal signal writes the dump and a daily-log
    // line; an exit() outside the quit sequence (a library ending the process) logs its status.
    static void watchProgramEnd();

    // The application folder: BRASKO_APP_DIR when set, else the program's folder
    // when it is writable, else $XDG_DATA_HOME/Brasko.
    static QDir appDir();

    static QString deviceId();
    static QString readOrCreateDeviceId();

    static QString getUserLoginWXId();
    static void setUserLoginWXId(const QString &id);

    // The translators the languages load into (made once; initGlobals makes them too).
    static void makeTranslators();
    // The language the settings name, else the system's; remember = false writes no setting
    // (a start that may not be the one to run reads only).
    static void loadLanguage(bool remember = true);
    static void loadChinese(bool remember = true);
    static void loadEnglish(bool remember = true);

    static void syncAutoStart();
    // Writes or removes the entry that starts the program with the user's log-in; the entry
    // runs autoStartCommand().
    static void setAutoStart(bool on);
    // What the log-in runs: the program's starter "brasko-start.sh" beside it (which starts
    // and proves the local services, then becomes the program) when that is a file the user
    // may trust, with the application folder when it is not the program's own; else the
    // program itself.
    static QStringList autoStartCommand();
    // The starter beside the program may be trusted: a regular file (not a link) that runs,
    // which only root may change, or which is this user's, in a folder of his nobody else may
    // write, and nobody else may write it. *why says why not.
    static bool isTrustedStarter(const QString &path, QString *why = nullptr);
    static bool getAppSelfStarting();
    static bool getAppStudents();
    static void storeAppStudents(bool on);
    static bool getAppTraining();
    static void storeAppTraining(bool on);
    static QString getTrainingIP();
    // Stores the address only when it is a dotted-decimal IPv4 address (blanks around
    // it trimmed); returns whether it did.
    static bool storeTrainingIP(const QString &ip);
    static bool isValidIPv4(const QString &text);

    static QRect primaryScreenGeometry();
    static QRect primaryScreenAvailableGeometry();
    // Tests fix the screen size (the offscreen platform has one 800x600 screen).
    static void setScreenGeometryOverride(const QRect &geometry);

    static bool hasScreenCaptureRecorder();
    static bool hasRealCamera();

    static double vectorAngle(const QPointF &p1, const QPointF &p2);

    // Pictures and icons.
    static QIcon penColorIcon(const QPen &pen);
    static QIcon penIcon(const QPen &pen);
    static QIcon penWidthIcon(const QPen &pen);
    static QImage penIconImage(const QPen &pen, bool withWidth, bool whiteDisc);
    static void roundHeadPixmap(const QPixmap &picture, const QSize &size, QPixmap *out);
    static void roundedBorderPixmap(const QPixmap &picture, QPixmap *out);
    static QPixmap fillTransparentPixels(const QString &imageFile, const QColor &colour);
    static void downloadPixmap(const QString &url, QPixmap *out, int timeoutMs = 15000);
};

// The remark of the last latest-version answer, shown by the update notice.
extern QString latestVersionRemark;
