#include "CheckUDisk.h"

#include "VolumeWatcher.h"

CheckUDisk::CheckUDisk(QObject *parent)
    : QObject(parent)
    , mWatcher(new VolumeWatcher(this))
{
    connect(mWatcher, &VolumeWatcher::volumeAdded, this, [this](QString key) { emit sigUDiskCome(key); });
    connect(mWatcher, &VolumeWatcher::volumeRemoved, this, [this](QString key) { emit sigUDiskRemove(key); });
}

CheckUDisk::~CheckUDisk() = default;

QStringList CheckUDisk::uDisks() const
{
    return mWatcher->volumes().keys();
}
