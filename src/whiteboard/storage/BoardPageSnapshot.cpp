#include "BoardPageSnapshot.h"

#include "BoardFolders.h"
#include "BoardPageSource.h"
#include "SceneStateCollector.h"

#include <QGraphicsScene>
#include <QHash>
#include <QMutexLocker>
#include <QPainter>
#include <QWeakPointer>

#include <atomic>

namespace {

// A third of the scene rectangle; the items' bounds plus 100 units on each side.
void capturePicture(BoardPageSource *page, BoardPageSnapshot *s)
{
    QGraphicsScene *scene = page->pageScene();
    s->pictureSize = QSizeF(scene->sceneRect().width() / 3.0, scene->sceneRect().height() / 3.0).toSize();
    s->background = page->pageBackgroundColor();
    s->pictureRecord = PagePictureRecord::capture(scene, scene->itemsBoundingRect().adjusted(-100, -100, 100, 100));
}

} // namespace

BoardPageSnapshot BoardPageSnapshot::take(BoardPageSource *page)
{
    BoardPageSnapshot s;
    if (!page)
        return s;
    collectSceneState(page, &s.state);
    capturePicture(page, &s);
    s.id = page->pageId();
    s.createTime = page->pageCreateTime();
    s.pageName = page->pageName();
    s.imageFilePath = page->pageImageFilePath();
    s.stateFilePath = page->pageStateFilePath();
    s.imageKey = page->pageImageKey();
    s.stateKey = stateKeyFor(s.imageKey);
    s.saveMutex = saveMutexFor(s.imageFilePath);
    static std::atomic<quint64> taken{0};
    s.seq = ++taken;
    return s;
}

QImage BoardPageSnapshot::renderPagePicture(BoardPageSource *page, QImage::Format format)
{
    BoardPageSnapshot s;
    capturePicture(page, &s);
    return s.picture(format);
}

QImage BoardPageSnapshot::picture(QImage::Format format) const
{
    if (pictureSize.isEmpty())
        return QImage();
    QImage image(pictureSize, format);
    if (image.isNull())
        return image;
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    pictureRecord.draw(&painter, QRectF(image.rect()));
    painter.end();
    return image;
}

namespace {
// The save mutexes of the page files that saves hold now, by picture path, with the newest
// snapshot written under each.
struct SaveMutexEntry
{
    QWeakPointer<QMutex> mutex;
    quint64 written = 0;
};

struct SaveMutexRegistry
{
    QMutex lock;
    QHash<QString, SaveMutexEntry> mutexes;
};

SaveMutexRegistry &saveMutexRegistry()
{
    static SaveMutexRegistry registry;
    return registry;
}
} // namespace

bool BoardPageSnapshot::savePending(const QString &imageFilePath)
{
    SaveMutexRegistry &r = saveMutexRegistry();
    QMutexLocker lock(&r.lock);
    return !r.mutexes.value(imageFilePath).mutex.isNull();
}

quint64 BoardPageSnapshot::writtenSeq(const QString &imageFilePath)
{
    SaveMutexRegistry &r = saveMutexRegistry();
    QMutexLocker lock(&r.lock);
    return r.mutexes.value(imageFilePath).written;
}

void BoardPageSnapshot::noteWritten(const QString &imageFilePath, quint64 seq)
{
    SaveMutexRegistry &r = saveMutexRegistry();
    QMutexLocker lock(&r.lock);
    auto it = r.mutexes.find(imageFilePath);
    if (it != r.mutexes.end() && it->written < seq)
        it->written = seq;
}

QSharedPointer<QMutex> BoardPageSnapshot::saveMutexFor(const QString &imageFilePath)
{
    SaveMutexRegistry &r = saveMutexRegistry();
    QMutexLocker lock(&r.lock);
    QHash<QString, SaveMutexEntry> &registry = r.mutexes;
    QSharedPointer<QMutex> mutex = registry.value(imageFilePath).mutex.toStrongRef();
    if (!mutex) {
        mutex = QSharedPointer<QMutex>::create();
        registry.insert(imageFilePath, SaveMutexEntry{mutex, 0});
        // Drop entries whose saves have all ended: no older snapshot of them is left.
        for (auto it = registry.begin(); it != registry.end();) {
            if (it.value().mutex.isNull())
                it = registry.erase(it);
            else
                ++it;
        }
    }
    return mutex;
}

QString BoardPageSnapshot::stateKeyFor(const QString &imageKey)
{
    return BoardFolders::stateKeyFor(imageKey);
}
