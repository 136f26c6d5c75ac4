#include "CloudDayBox.h"

#include "MessageBoxCustom.h"

#include <QDir>

QString CloudDayBox::subject(CloudDayAllowance::Refusal refusal, const WriteFailure &disk)
{
    if (refusal != CloudDayAllowance::Disk)
        return tr("Too much for one day");
    switch (disk.cause()) {
    // Some room is kept free: the disk is not full yet.
    case WriteFailure::NoRoom:
        return tr("Not enough room on the disk");
    case WriteFailure::NoFileEntries:
        return tr("Too few files fit on the disk");
    case WriteFailure::Quota:
        return tr("Your disk quota is used up");
    case WriteFailure::ReadOnly:
        return tr("The folder cannot be written");
    case WriteFailure::FolderMissing:
        return tr("The save folder is missing");
    case WriteFailure::DiskError:
        return tr("The disk reports an error");
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return tr("The pages could not be downloaded");
}

QString CloudDayBox::message(const QDate &day, CloudDayAllowance::Refusal refusal, const WriteFailure &disk,
                             const CloudDayAllowance &allowance)
{
    const QString folder = QDir::toNativeSeparators(disk.folder());
    QString why;
    switch (refusal) {
    case CloudDayAllowance::Fits:
        return QString();
    case CloudDayAllowance::DayFiles:
        why = tr("they hold more than %1 files, more than one day may bring.").arg(allowance.maxFiles());
        break;
    case CloudDayAllowance::DayBytes:
        why = tr("they take more than %1 MB, more than one day may bring.").arg(allowance.maxBytes() >> 20);
        break;
    case CloudDayAllowance::Disk:
        switch (disk.cause()) {
        case WriteFailure::NoRoom:
            why = tr("there is not enough room left in %1, where some is kept free for your own work. Free some "
                     "room on the disk.")
                      .arg(folder);
            break;
        case WriteFailure::NoFileEntries:
            why = tr("the disk of %1 can hold too few more files, and some are kept free for your own work. "
                     "Delete some files on it.")
                      .arg(folder);
            break;
        case WriteFailure::Quota:
            why = tr("your share of the disk of %1 is used up. Delete some of your files on it.").arg(folder);
            break;
        case WriteFailure::ReadOnly:
            why = tr("%1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.")
                      .arg(folder);
            break;
        case WriteFailure::FolderMissing:
            why = tr("%1 is not there (a disk taken away?). Bring it back.").arg(folder);
            break;
        case WriteFailure::DiskError:
            why = tr("the disk of %1 failed to write (%2). Check the disk.").arg(folder, disk.systemText());
            break;
        case WriteFailure::None:
        case WriteFailure::Other:
            why = tr("%1 could not be written (%2).").arg(folder, disk.systemText());
            break;
        }
        break;
    }
    return tr("The cloud pages of %1 were not downloaded: %2 What had come of them was removed; your own pages "
              "are untouched.")
        .arg(day.toString(QStringLiteral("yyyy-MM-dd")), why);
}

void CloudDayBox::tell(const QDate &day, CloudDayAllowance::Refusal refusal, const WriteFailure &disk,
                       const CloudDayAllowance &allowance)
{
    MessageBoxCustom::showSubjectMessage(nullptr, tr("Open cloud board"), subject(refusal, disk), Qt::AlignCenter,
                                         message(day, refusal, disk, allowance), Qt::AlignHCenter | Qt::AlignTop,
                                         tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
}
