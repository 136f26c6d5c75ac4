#include "SaveFailureText.h"

#include "BoardView.h"
#include "WriteFailure.h"

#include <QDir>

QString SaveFailureText::subject(const WriteFailure &failure)
{
    switch (failure.cause()) {
    case WriteFailure::NoRoom:
        return BoardView::tr("The disk is full");
    case WriteFailure::NoFileEntries:
        return BoardView::tr("The disk can hold no more files");
    case WriteFailure::Quota:
        return BoardView::tr("Your disk quota is used up");
    case WriteFailure::ReadOnly:
        return BoardView::tr("The folder cannot be written");
    case WriteFailure::FolderMissing:
        return BoardView::tr("The save folder is missing");
    case WriteFailure::DiskError:
        return BoardView::tr("The disk reports an error");
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return BoardView::tr("Your work could not be saved");
}

QString SaveFailureText::message(const WriteFailure &failure)
{
    const QString folder = QDir::toNativeSeparators(failure.folder());
    switch (failure.cause()) {
    case WriteFailure::NoRoom:
        return BoardView::tr("Your work could not be saved: there is no room left in %1. Free some room on the disk.")
            .arg(folder);
    case WriteFailure::NoFileEntries:
        return BoardView::tr("Your work could not be saved: the disk of %1 can hold no more files, even with room "
                             "left. Delete some files on it.")
            .arg(folder);
    case WriteFailure::Quota:
        return BoardView::tr("Your work could not be saved: your share of the disk of %1 is used up. Delete some of "
                             "your files on it.")
            .arg(folder);
    case WriteFailure::ReadOnly:
        return BoardView::tr("Your work could not be saved: %1 cannot be written (a read-only disk, or a folder you "
                             "may not write). Make it writable.")
            .arg(folder);
    case WriteFailure::FolderMissing:
        return BoardView::tr("Your work could not be saved: %1 is not there (a disk taken away?). Bring it back.")
            .arg(folder);
    case WriteFailure::DiskError:
        return BoardView::tr("Your work could not be saved: the disk of %1 failed to write (%2). Check the disk.")
            .arg(folder, failure.systemText());
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return BoardView::tr("Your work could not be saved in %1: %2.").arg(folder, failure.systemText());
}
