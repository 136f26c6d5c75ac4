#include "ChooserFileList.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

QVariant ChooserFileList::data(const QModelIndex &index, int role) const
{
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    // The columns: name, size (none for a folder), kind, date of the last change.
    if (index.column() == 1 && !files->isDir(file))
        return QLocale().formattedDataSize(files->size(file));
    if (index.column() == 3)
        return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
}
