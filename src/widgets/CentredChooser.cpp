#include "CentredChooser.h"

#include "ChooserFileList.h"
#include "ScreenGeometry.h"
#include "WindowLook.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace {
QString chosenFile(QFileDialog &dialog)
{
    WindowLook::centreWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
} // namespace

QString CentredChooser::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Dates in the program's language. Qt's own size and column widths cut the file list's
    // dates and the side bar's names (in Chinese the more): the list's columns take what their
    // texts need, the names the rest.
    dialog.setProxyModel(new ChooserFileList(&dialog));
    const QRect screen = ScreenGeometry::primaryScreenAvailableGeometry();
    dialog.resize(QSize(960, 600).boundedTo(screen.size() * 9 / 10));
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        header->setStretchLastSection(false);
        for (int i = 1; i < header->count(); ++i)
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return chosenFile(dialog);
}

QString CentredChooser::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosenFile(dialog);
}

QColor CentredChooser::colour(const QColor &initial, QWidget *parent, const QString &title)
{
    QColorDialog dialog(parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setCurrentColor(initial);
    WindowLook::centreWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
}
