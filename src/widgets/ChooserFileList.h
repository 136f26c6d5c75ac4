#pragma once

#include <QIdentityProxyModel>

// The file list of a chooser with its sizes and dates in the program's language (the default
// locale): Qt's file model writes them in the system's.
class ChooserFileList : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
