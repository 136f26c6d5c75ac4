#include "AboutDialog.h"
#include "DownloadUpdaterThread.h"
#include "Globals.h"
#include "Screenshots.h"
#include "Settings.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"
#include "UpdaterTooltip.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The about dialog's three states from the local web service's answers, its download of the
// update from the local object storage with the restart, and the update notice shown once.
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void states_data();
    void states();
    void packageOnDiskOpensInSureState();
    void checkUpdateDownloadsAndRestarts();
    void replyAfterDialogIsGone();
    void drag_data();
    void drag();
    void updateNotice_data();
    void updateNotice();
    void noNoticeWithoutTheRequest_data();
    void noNoticeWithoutTheRequest();
    void screenshots_data();
    void screenshots();

private:
    enum class State { UpToDate, Newer, Downloading };
    void scriptReply(int code, const QString &version);
    void scriptBrokenReply();
    // Runs checkUpdateState and waits until its reply has been handled.
    bool checkAndWait(AboutDialog *dialog);
    void verifyState(AboutDialog *dialog, State state);
    void publishUpdate(const QByteArray &program);
    QByteArray newLog() const;
    bool realClick(QWidget *w);
    QList<UpdaterTooltip *> openNotices() const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    QTemporaryDir m_keys;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    QSignalSpy *m_replies = nullptr;
    int m_logStart = 0;
};

namespace {
const char *const kVersionPath = "/brasko/version/getnewversion";

template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, w->mapFromGlobal(global), global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

void TestAboutDialog::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the log echo
    Globals::initGlobals(); // resources, network access, translators as at start-up
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));

    m_app = new TestAppDir;
    qRegisterMetaType<QNetworkReply *>();
    m_replies = new QSignalSpy(Globals::networkAccessManager, &QNetworkAccessManager::finished);
    QVERIFY2(m_storage.start(QStringLiteral("object-storage"), {"--root", m_store.path()}),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service"), {"--latest-version", "V4.4.5", "--remark", "Faster pens"}),
             qPrintable(m_web.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), m_storage.baseUrl());
    ini.setValue(QStringLiteral("Deployment/ProductWebsiteUrl"), QStringLiteral("https://www.brasko.example/"));
    ini.sync();
    const QString key = m_keys.filePath(QStringLiteral("updater.key"));
    QVERIFY(runOpenssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key}));
    QVERIFY(runOpenssl({"pkey", "-in", key, "-pubout", "-out", m_app->filePath(QStringLiteral("updater_public.pem"))}));
    Globals::loadEnglish();
}

void TestAboutDialog::cleanupTestCase()
{
    delete m_replies;
    m_storage.stop();
    m_web.stop();
    delete m_app;
    Globals::setScreenGeometryOverride(QRect());
}

void TestAboutDialog::init()
{
    QVERIFY(m_web.reset());
    QVERIFY(m_storage.reset());
    Settings().setUpdater(false);
    Settings().setUpdaterDialog(false);
    latestVersionRemark.clear();
    for (const char *name : {"BKUpdater.exe", "BKUpdater.exe.sig", "temp.zip"})
        QFile::remove(m_app->filePath(QLatin1String(name)));
    m_logStart = appLog(m_app->path()).size();
}

void TestAboutDialog::cleanup()
{
    for (UpdaterTooltip *t : openNotices())
        delete t;
}

void TestAboutDialog::scriptReply(int code, const QString &version)
{
    const QJsonObject reply{{"code", code},
                            {"msg", "success"},
                            {"data", QJsonObject{{"version_number", version}, {"remark", "Faster pens"}}}};
    QVERIFY(m_web.control(QStringLiteral("reply"), {{"path", kVersionPath}, {"json", reply}, {"count", 1}}));
}

void TestAboutDialog::scriptBrokenReply()
{
    QVERIFY(m_web.control(QStringLiteral("reply"),
                          {{"path", kVersionPath}, {"status", 500}, {"body", "<html>oops</html>"}, {"count", 1}}));
}

bool TestAboutDialog::checkAndWait(AboutDialog *dialog)
{
    const int before = m_replies->count();
    dialog->checkUpdateState();
    // The reply's own finished() has run once the manager's has been emitted and handled.
    return waitUntil([&] { return m_replies->count() > before; }, 10000);
}

void TestAboutDialog::verifyState(AboutDialog *dialog, State state)
{
    auto *button = child<QToolButton>(dialog, "toolButtonCheckUpdate");
    auto *redPoint = child<QLabel>(dialog, "labelRedPoint");
    auto *tip = child<QLabel>(dialog, "labelTip");
    QVERIFY(button && redPoint && tip);
    const bool active = button->styleSheet().contains(QLatin1String("background:rgba(50,150,250,1);"));
    const bool inactive = button->styleSheet().contains(QLatin1String("background:rgba(214,214,214,1);"));
    switch (state) {
    case State::UpToDate:
        QVERIFY(inactive);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Check Update"));
        QVERIFY(redPoint->isHidden());
        QVERIFY(!tip->isHidden());
        QCOMPARE(tip->text(), QStringLiteral("Upgraded to the latest version"));
        break;
    case State::Newer:
        QVERIFY(active);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Check Update"));
        QVERIFY(!redPoint->isHidden());
        QVERIFY(tip->isHidden());
        break;
    case State::Downloading:
        QVERIFY(active);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Sure"));
        QVERIFY(redPoint->isHidden());
        QVERIFY(!tip->isHidden());
        QCOMPARE(tip->text(), QStringLiteral("Downloading update package..."));
        break;
    }
}

void TestAboutDialog::publishUpdate(const QByteArray &program)
{
    auto put = [this](const QString &key, const QByteArray &data) {
        return writeFile(QDir(m_store.path()).filePath(QStringLiteral("brasko/") + key), data);
    };
    QVERIFY(put(QStringLiteral("upgradePackage/BKUpdater.exe"), program));
    QVERIFY(put(QStringLiteral("upgradePackage/upgradePatch.zip"), "PK package " + program));
    const QString programFile = m_keys.filePath(QStringLiteral("program"));
    const QString sigFile = m_keys.filePath(QStringLiteral("program.sig"));
    QVERIFY(writeFile(programFile, program));
    QVERIFY(runOpenssl(
        {"dgst", "-sha256", "-sign", m_keys.filePath(QStringLiteral("updater.key")), "-out", sigFile, programFile}));
    QVERIFY(put(QStringLiteral("upgradePackage/BKUpdater.exe.sig"), readFile(sigFile)));
}

QByteArray TestAboutDialog::newLog() const
{
    return appLog(m_app->path()).mid(m_logStart);
}

bool TestAboutDialog::realClick(QWidget *w)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    return runXdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

QList<UpdaterTooltip *> TestAboutDialog::openNotices() const
{
    QList<UpdaterTooltip *> notices;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<UpdaterTooltip *>(w))
            notices << t;
    }
    return notices;
}

// Each answer of the web service, after a first answer that left the dialog up to date or
// found a newer version: what the dialog shows then.
void TestAboutDialog::states_data()
{
    QTest::addColumn<bool>("afterNewer");
    QTest::addColumn<int>("code"); // -1: the service answers no JSON at all
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("logged");
    const int upToDate = int(State::UpToDate), newer = int(State::Newer);
    QTest::newRow("newer third part") << false << 0 << "V4.4.6" << newer << true;
    QTest::newRow("newer, numeric not textual") << false << 0 << "V4.10.0" << newer << true;
    QTest::newRow("same version") << false << 0 << "V4.4.5" << upToDate << false;
    QTest::newRow("older second part") << false << 0 << "V4.3.9" << upToDate << false;
    QTest::newRow("same version after a newer one") << true << 0 << "V4.4.5" << upToDate << false;
    QTest::newRow("other part count: nothing changes") << true << 0 << "V4.5" << newer << false;
    QTest::newRow("other part count, though higher") << false << 0 << "V5.0" << upToDate << false;
    QTest::newRow("service error: nothing changes") << true << 2 << "V4.4.5" << newer << false;
    QTest::newRow("service error with a newer version") << false << 2 << "V4.4.6" << upToDate << false;
    QTest::newRow("no JSON: nothing changes") << true << -1 << "" << newer << false;
}

void TestAboutDialog::states()
{
    QFETCH(bool, afterNewer);
    QFETCH(int, code);
    QFETCH(QString, version);
    QFETCH(int, state);
    QFETCH(bool, logged);
    AboutDialog dialog;
    dialog.show();
    verifyState(&dialog, State::UpToDate);
    QCOMPARE(child<QLabel>(&dialog, "labelSoftNameAndVersion")->text(), QStringLiteral("Brasko BK-V4.4.5"));
    if (afterNewer) {
        scriptReply(0, QStringLiteral("V4.4.7"));
        QVERIFY(checkAndWait(&dialog));
        verifyState(&dialog, State::Newer);
        m_logStart = appLog(m_app->path()).size();
    }
    if (code < 0)
        scriptBrokenReply();
    else
        scriptReply(code, version);
    QVERIFY(checkAndWait(&dialog));
    verifyState(&dialog, State(state));

    const QJsonArray log = m_web.requestLog();
    QCOMPARE(log.size(), afterNewer ? 2 : 1);
    for (const QJsonValue &entry : log) {
        QCOMPARE(entry.toObject().value("path").toString(), QLatin1String(kVersionPath));
        QCOMPARE(LocalServerProcess::body(entry.toObject()), QByteArray());
    }
    QCOMPARE(newLog().contains("New version found.localver:V4.4.5, latestver:" + version.toUtf8()), logged);
    QCOMPARE(m_storage.requestLog().size(), 0); // the dialog downloads only when asked
}

// The package on disk: the dialog opens in the "Sure" state without asking the service, and
// "Sure" closes it.
void TestAboutDialog::packageOnDiskOpensInSureState()
{
    QVERIFY(writeFile(m_app->filePath(QStringLiteral("temp.zip")), "PK"));
    AboutDialog dialog;
    dialog.move(578, 312);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWorkTimeoutMs));
    dialog.checkUpdateState();
    verifyState(&dialog, State::Downloading);
    QTest::qWait(300);
    QCOMPARE(m_web.requestLog().size(), 0);
    QVERIFY(realClick(child<QToolButton>(&dialog, "toolButtonCheckUpdate")));
    QVERIFY(waitUntil([&] { return !dialog.isVisible(); }, kWorkTimeoutMs));
    QTest::qWait(200);
    QCOMPARE(m_storage.requestLog().size(), 0); // closing starts no download
    QVERIFY(!Settings().isUpdater());
}

// "Check Update" downloads the updater and the package from the storage, then asks for the
// restart; the next dialog sees the package and opens in the "Sure" state.
void TestAboutDialog::checkUpdateDownloadsAndRestarts()
{
    const QByteArray program = "#!/bin/sh\necho updater from the about dialog\n";
    publishUpdate(program);
    scriptReply(0, QStringLiteral("V4.4.6"));
    QuitCatcher catcher;
    {
        AboutDialog dialog;
        dialog.move(578, 312);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWorkTimeoutMs));
        QVERIFY(checkAndWait(&dialog));
        verifyState(&dialog, State::Newer);
        QVERIFY(realClick(child<QToolButton>(&dialog, "toolButtonCheckUpdate")));
        QVERIFY(waitUntil([&] { return child<QToolButton>(&dialog, "toolButtonCheckUpdate")->text() == "Sure"; },
                          kWorkTimeoutMs));
        verifyState(&dialog, State::Downloading);
        QVERIFY(dialog.isVisible());
        QVERIFY(waitUntil([&] { return catcher.calls > 0; }, kWorkTimeoutMs));
    }
    QVERIFY(newLog().contains("download updater success."));
    QVERIFY(Settings().isUpdater());
    QVERIFY(DownloadUpdaterThread::restartRequested());
    QCOMPARE(readFile(m_app->filePath(QStringLiteral("BKUpdater.exe"))), program);
    QCOMPARE(readFile(m_app->filePath(QStringLiteral("temp.zip"))), "PK package " + program);
    // The update's three downloads, after the storage proved the key (a missing
    // object asked for with the key and with another secret, once for the process).
    int keyChecks = 0;
    for (const QJsonValue &request : m_storage.requestLog())
        keyChecks += request.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("/.key-check-"));
    QCOMPARE(m_storage.requestLog().size() - keyChecks, 3);
    QVERIFY(keyChecks == 0 || keyChecks == 2);

    AboutDialog next;
    next.show();
    next.checkUpdateState();
    verifyState(&next, State::Downloading);
    QTest::qWait(200);
    QCOMPARE(m_web.requestLog().size(), 1);
}

// A dialog closed and freed before the answer: the answer changes nothing and harms nothing.
void TestAboutDialog::replyAfterDialogIsGone()
{
    QVERIFY(m_web.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 400}, {"count", 1}}));
    scriptReply(0, QStringLiteral("V4.4.6"));
    const int before = m_replies->count();
    auto *dialog = new AboutDialog;
    dialog->show();
    dialog->checkUpdateState();
    delete dialog;
    QVERIFY(waitUntil([&] { return m_replies->count() > before; }, kWorkTimeoutMs));
    QTest::qWait(50);
    QVERIFY(!newLog().contains("New version found"));
}

// Dragging keeps the whole dialog on the screen's available area; a refused step still
// moves the reference point, and only the left button drags.
void TestAboutDialog::drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("inside the screen") << int(Qt::LeftButton) << QList<QPoint>{{100, 50}, {20, 30}} << QPoint(220, 180);
    QTest::newRow("up to the corner") << int(Qt::LeftButton) << QList<QPoint>{{-100, -100}} << QPoint(0, 0);
    QTest::newRow("past the left edge") << int(Qt::LeftButton) << QList<QPoint>{{-101, 0}} << QPoint(100, 100);
    QTest::newRow("past the bottom edge") << int(Qt::LeftButton) << QList<QPoint>{{0, 600}} << QPoint(100, 100);
    QTest::newRow("past the right edge") << int(Qt::LeftButton) << QList<QPoint>{{1057, 0}} << QPoint(100, 100);
    QTest::newRow("refused step, then a step back in")
        << int(Qt::LeftButton) << QList<QPoint>{{-150, 0}, {40, 0}} << QPoint(140, 100);
    QTest::newRow("right button does not drag") << int(Qt::RightButton) << QList<QPoint>{{100, 50}} << QPoint(100, 100);
}

void TestAboutDialog::drag()
{
    QFETCH(int, button);
    QFETCH(QList<QPoint>, steps);
    QFETCH(QPoint, end);
    AboutDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWorkTimeoutMs));
    QCOMPARE(dialog.size(), QSize(764, 456));
    QPoint global = dialog.mapToGlobal(QPoint(60, 420)); // a free spot of the background
    sendMouse(&dialog, QEvent::MouseButtonPress, global, Qt::MouseButton(button));
    for (const QPoint &step : steps) {
        global += step;
        sendMouse(&dialog, QEvent::MouseMove, global, Qt::MouseButton(button));
    }
    sendMouse(&dialog, QEvent::MouseButtonRelease, global, Qt::MouseButton(button));
    QCOMPARE(dialog.pos(), end);
    // After the release the pointer no longer drags.
    sendMouse(&dialog, QEvent::MouseMove, global + QPoint(10, 10), Qt::NoButton);
    QCOMPARE(dialog.pos(), end);
}

// The notice comes with the answer while IsUpdaterDialog asks for it, shows the remark as
// text, clears the request as it is built, closes with either button and is freed, and never
// comes again.
void TestAboutDialog::updateNotice_data()
{
    QTest::addColumn<bool>("fromService");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("closeWith");
    QTest::newRow("start-up check, closed with Sure") << true << "Faster pens"
                                                      << "pushButtonSure";
    QTest::newRow("answer with markup, closed with the cross")
        << false << "1. <b>Bolder</b> pens & erasers\n2. Faster saves"
        << "toolButtonClose";
}

void TestAboutDialog::updateNotice()
{
    QFETCH(bool, fromService);
    QFETCH(QString, remark);
    QFETCH(QString, closeWith);
    Settings().setUpdaterDialog(true);
    auto *app = static_cast<SingleInstanceApplication *>(QCoreApplication::instance());
    const QVariant answer(QJsonObject{{"version_number", "V4.4.5"}, {"remark", remark}});
    if (fromService)
        app->checkForUpdate();
    else
        app->onGetLatestVersion(0, QString(), answer);
    QVERIFY(waitUntil([&] { return openNotices().size() == 1; }, kWorkTimeoutMs));
    QPointer<UpdaterTooltip> notice = openNotices().first();
    QVERIFY(notice->isVisible());
    QVERIFY(!Settings().isUpdaterDialog()); // cleared before the user closes it
    QCOMPARE(notice->size(), QSize(1140, 342));
    auto *tip = child<QLabel>(notice, "label_tip");
    QCOMPARE(tip->text(), remark);
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLabel>(notice, "label_lodding")->text(), QStringLiteral("Brasko is update successful"));
    QVERIFY(QTest::qWaitForWindowExposed(notice, kWorkTimeoutMs));
    QVERIFY(realClick(child<QWidget>(notice, qPrintable(closeWith))));
    QVERIFY(waitUntil([&] { return notice.isNull(); }, kWorkTimeoutMs)); // closed and freed

    // Never again: the next answers bring no notice.
    app->onGetLatestVersion(0, QString(), answer);
    const int before = m_replies->count();
    app->checkForUpdate();
    QVERIFY(waitUntil([&] { return m_replies->count() > before; }, kWorkTimeoutMs));
    QCOMPARE(latestVersionRemark, QStringLiteral("Faster pens"));
    QTest::qWait(100);
    QCOMPARE(openNotices().size(), 0);
    QVERIFY(!Settings().isUpdaterDialog());
}

// Without the request, or without an answer, there is no notice; a failed answer leaves the
// request for the next start.
void TestAboutDialog::noNoticeWithoutTheRequest_data()
{
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("code");
    QTest::newRow("not requested") << false << 0;
    QTest::newRow("requested, failed answer") << true << -1;
}

void TestAboutDialog::noNoticeWithoutTheRequest()
{
    QFETCH(bool, requested);
    QFETCH(int, code);
    Settings().setUpdaterDialog(requested);
    auto *app = static_cast<SingleInstanceApplication *>(QCoreApplication::instance());
    app->onGetLatestVersion(code, QString(), QVariant(QJsonObject{{"version_number", "V4.4.5"}, {"remark", "x"}}));
    QTest::qWait(100);
    QCOMPARE(openNotices().size(), 0);
    QCOMPARE(Settings().isUpdaterDialog(), requested);
}

void TestAboutDialog::screenshots_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("checkUpdate");
    QTest::addColumn<QString>("notice");
    QTest::newRow("English") << false << "en"
                             << "Check Update"
                             << "Brasko is update successful";
    QTest::newRow("Chinese") << true << "cn"
                             << "检查更新"
                             << "Brasko已更新";
}

void TestAboutDialog::screenshots()
{
    QFETCH(bool, chinese);
    QFETCH(QString, suffix);
    QFETCH(QString, checkUpdate);
    QFETCH(QString, notice);
    if (chinese)
        Globals::loadChinese();
    else
        Globals::loadEnglish();
    QCursor::setPos(0, 0); // nothing drawn in its hover state
    {
        AboutDialog dialog;
        dialog.move(578, 312);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWorkTimeoutMs));
        QCOMPARE(child<QToolButton>(&dialog, "toolButtonCheckUpdate")->text(), checkUpdate);
        QVERIFY(keepScreenshot(&dialog, QStringLiteral("about_dialog_uptodate_") + suffix));
        scriptReply(0, QStringLiteral("V4.4.6"));
        QVERIFY(checkAndWait(&dialog));
        QVERIFY(keepScreenshot(&dialog, QStringLiteral("about_dialog_newer_") + suffix));
        QVERIFY(writeFile(m_app->filePath(QStringLiteral("temp.zip")), "PK"));
        dialog.checkUpdateState();
        QVERIFY(keepScreenshot(&dialog, QStringLiteral("about_dialog_downloading_") + suffix));
    }
    latestVersionRemark =
        chinese ? QStringLiteral("1. 画笔更流畅\n2. 保存更快") : QStringLiteral("1. Smoother pens\n2. Faster saves");
    UpdaterTooltip tooltip;
    tooltip.move(390, 369);
    tooltip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tooltip, kWorkTimeoutMs));
    QCOMPARE(child<QLabel>(&tooltip, "label_lodding")->text(), notice);
    QVERIFY(keepScreenshot(&tooltip, QStringLiteral("updater_tooltip_") + suffix));
    Globals::loadEnglish();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SingleInstanceApplication app(argc, argv);
    TestAboutDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_aboutdialog.moc"
