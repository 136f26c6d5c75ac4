#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class VolumeWatcher;

// The watch of USB sticks that the stick chooser owns: it tells when a stick comes and
// when it goes, by the stick's key (its mount folder), from the platform's volume watcher.
class CheckUDisk : public QObject
{
    Q_OBJECT
public:
    explicit CheckUDisk(QObject *parent = nullptr);
    ~CheckUDisk() override;

    // The keys of the sticks present now, in key order.
    QStringList uDisks() const;

signals:
    void sigUDiskCome(QString &uDiskName);
    void sigUDiskRemove(QString &uDiskName);

private:
    VolumeWatcher *mWatcher = nullptr;
};
