// The teacher's chosen picture file, put on a page with a click through the X server: one whose
// decoding would take more than a camera's worst is not put on the page and she is told, in her
// language; the file stays as it was. A camera's progressive picture is put up and shown.
#include "AppResources.h"
#include "BaseScene.h"
#include "BoardScene.h"
#include "BothLanguages.h"
#include "ModalBoxReader.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "ResizeablePixmapItem.h"
#include "ScanBomb.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest>

class TestPictureInsert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void chosenPicture();

private:
    // A click at the middle of view, through the X server.
    static bool click(QGraphicsView *view);
    TestAppDir *m_app = nullptr;
};

void TestPictureInsert::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestPictureInsert::cleanupTestCase()
{
    QVERIFY(PictureDecoder::waitForDone(30000));
    delete m_app;
}

bool TestPictureInsert::click(QGraphicsView *view)
{
    // The teacher's pause between two taps: a second click at the same place within the
    // double-click time is a double click, not a press of the picture tool.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    const QPoint at = view->mapToGlobal(view->rect().center());
    // From elsewhere: a synchronous move to where the pointer already is never ends.
    return runXdotool({"mousemove", "--sync", "5", "5"}) &&
           runXdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
           runXdotool({"click", "1"});
}

void TestPictureInsert::chosenPicture()
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.jpg"));
    const QByteArray bomb = scanbomb::withScans(scanbomb::progressiveJpeg(QSize(4000, 4000)), 10000);
    QVERIFY(writeFile(chosen, bomb));
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("插入图片"), QString::fromUtf8("图片未插入"),
          QString::fromUtf8("chosen.jpg 未插入页面:图片超出白板能打开的大小、打开耗时过长,或不是 JPEG、PNG、BMP、GIF "
                            "图片。文件本身没有改动。"),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Insert picture", "Picture not inserted",
          "chosen.jpg is not put on the page: it is larger than the board opens, takes too long to open, or is not a "
          "JPEG, PNG, BMP or GIF picture. The file itself is not changed.",
          "Got it"}}};
    BoardScene scene;
    scene.setSceneRect(0, 0, 800, 600);
    QGraphicsView view(&scene);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(BothLanguages::run([&](const QString &language) {
        scene.setCurrentPixmapFilePath(chosen);
        scene.setTool(BaseScene::PictureTool);
        const int logStart = appLog(m_app->path()).size();
        ModalBoxReader reader(QStringLiteral("picture_not_inserted_%1").arg(language));
        QVERIFY(click(&view));
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts(), expected.value(language));
        QVERIFY(scene.items().isEmpty());
        const QString line = QStringLiteral("picture %1 skipped: more than %2 scans to decode")
                                 .arg(chosen)
                                 .arg(PictureReader::maxScans);
        QVERIFY2(appLog(m_app->path()).mid(logStart).contains(line.toUtf8()), qPrintable(line));
    }));
    QCOMPARE(readFile(chosen), bomb);

    // A camera's progressive picture: put up at once, shown once decoded.
    const QString camera = dir.filePath(QStringLiteral("camera.jpg"));
    QVERIFY(writeFile(camera, scanbomb::progressiveJpeg(QSize(4000, 3000))));
    scene.setCurrentPixmapFilePath(camera);
    scene.setTool(BaseScene::PictureTool);
    QVERIFY(click(&view));
    QTRY_COMPARE_WITH_TIMEOUT(scene.items().size(), 1, 15000);
    auto *picture = static_cast<ResizeablePixmapItem *>(scene.items().first());
    QCOMPARE(picture->type(), int(ResizeablePixmapItemType));
    QTRY_COMPARE_WITH_TIMEOUT(picture->pixmap().size(), QSize(4000, 3000), 30000);
}

QTEST_MAIN(TestPictureInsert)
#include "test_pictureinsert.moc"
