#include "UDiskInfoView.h"

#include "CheckUDisk.h"
#include "VolumeWatcher.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

UDiskInfoView::UDiskInfoView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UDiskInfoView"));
    resize(371, 126);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    mLabelIcon = new QLabel(this);
    mLabelIcon->setObjectName(QStringLiteral("labelIcon"));
    mLabelIcon->setMinimumSize(50, 99);
    mLabelIcon->setMaximumSize(50, 99);
    mLabelIcon->setStyleSheet(QStringLiteral("border-image: url(:/resources/images/video/uDisk_bg.png);"));
    row->addWidget(mLabelIcon);
    auto *column = new QVBoxLayout();
    column->setSpacing(8);
    column->setContentsMargins(0, 10, 10, 0);
    mComboBox = new QComboBox(this);
    mComboBox->setObjectName(QStringLiteral("comboBoxUDiskName"));
    mComboBox->setFixedSize(200, 32);
    mProgressBar = new QProgressBar(this);
    mProgressBar->setObjectName(QStringLiteral("progressBarCapacity"));
    mProgressBar->setFixedHeight(19);
    mProgressBar->setMaximumWidth(300);
    mProgressBar->setValue(0);
    mProgressBar->setTextVisible(false);
    mLabelInfo = new QLabel(this);
    mLabelInfo->setObjectName(QStringLiteral("labelUDiskInfo"));
    mLabelInfo->setFixedHeight(30);
    column->addWidget(mComboBox);
    column->addWidget(mProgressBar);
    column->addWidget(mLabelInfo);
    row->addLayout(column);
    mCheckUDisk = new CheckUDisk();
}

UDiskInfoView::~UDiskInfoView()
{
    delete mCheckUDisk;
}

QString UDiskInfoView::infoText() const
{
    return mLabelInfo->text();
}

int UDiskInfoView::usedPercent() const
{
    return mProgressBar->value();
}

QString UDiskInfoView::gigabytes(qint64 bytes)
{
    return QString::number(double(bytes) / double(1LL << 30), 'f', 1) + QStringLiteral("GB");
}

void UDiskInfoView::initView()
{
    if (mInitialised)
        return;
    mInitialised = true;
    connect(mCheckUDisk, &CheckUDisk::sigUDiskCome, this, [this](QString &key) {
        scanUDisk(key);
        updateUDiskList();
    });
    connect(mCheckUDisk, &CheckUDisk::sigUDiskRemove, this, [this](QString &key) {
        mUDiskMap.remove(key);
        updateUDiskList();
    });
    scanAllUDisks();
    updateUDiskList();
    connect(mComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &UDiskInfoView::showUDiskInfo);
}

void UDiskInfoView::scanAllUDisks()
{
    for (const QString &key : mCheckUDisk->uDisks())
        scanUDisk(key);
}

void UDiskInfoView::scanUDisk(const QString &key)
{
    const VolumeWatcher::Volume v = VolumeWatcher::volume(key);
    if (v.key.isEmpty())
        return;
    UDiskInfo info;
    info.freeBytes = v.freeBytes;
    info.totalBytes = v.totalBytes;
    info.volumeName = v.label;
    info.sizesValid = v.valid;
    mUDiskMap.insert(v.key, info);
}

void UDiskInfoView::updateUDiskList()
{
    if (mUDiskMap.isEmpty()) {
        hide();
        return;
    }
    show();
    const QString before = mCurrentUDiskName;
    mComboBox->blockSignals(true);
    mComboBox->clear();
    mLabelInfo->clear();
    for (auto it = mUDiskMap.cbegin(); it != mUDiskMap.cend(); ++it) {
        const QString full = QStringLiteral("%1(%2)").arg(it->volumeName, QDir::toNativeSeparators(it.key()));
        mComboBox->addItem(itemText(it->volumeName, it.key()), it.key());
        mComboBox->setItemData(mComboBox->count() - 1, full, Qt::ToolTipRole);
    }
    // The stick shown before stays shown while it is present.
    const int keep = mComboBox->findData(before);
    mComboBox->setCurrentIndex(keep >= 0 ? keep : 0);
    mComboBox->blockSignals(false);
    showDisk(mComboBox->currentData().toString());
}

QString UDiskInfoView::itemText(const QString &volumeName, const QString &key) const
{
    // A stick's key is its mount folder: the middle of a long one gives way, so that the
    // name and both ends of the folder show in the box.
    mComboBox->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(mComboBox);
    const int field = mComboBox->style()
                          ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, mComboBox)
                          .width();
    const QFontMetrics metrics(mComboBox->font());
    const int room = field - metrics.horizontalAdvance(volumeName + QStringLiteral("()"));
    return QStringLiteral("%1(%2)").arg(
        volumeName, metrics.elidedText(QDir::toNativeSeparators(key), Qt::ElideMiddle, qMax(room, 0)));
}

void UDiskInfoView::showUDiskInfo(int index)
{
    if (index < 0)
        return;
    showDisk(mComboBox->itemData(index).toString());
}

void UDiskInfoView::showDisk(const QString &key)
{
    if (key.isEmpty() || !mUDiskMap.contains(key))
        return;
    const UDiskInfo &info = mUDiskMap[key];
    if (info.sizesValid && info.totalBytes > 0) {
        mLabelInfo->setText(gigabytes(info.freeBytes) + tr("available") + tr(", ") + tr("total") +
                            gigabytes(info.totalBytes));
        mProgressBar->setValue(int(double(info.totalBytes - info.freeBytes) / double(info.totalBytes) * 100.0));
    } else {
        // A stick whose size cannot be read offers no space.
        mLabelInfo->setText(tr("Unknown size"));
        mProgressBar->setValue(0);
    }
    mCurrentUDiskName = key;
    mCurrentFreeBytes = info.sizesValid ? info.freeBytes : 0;
}

void UDiskInfoView::refreshUDiskInfo(QString uDiskName)
{
    scanUDisk(uDiskName);
    if (mUDiskMap.contains(uDiskName))
        showDisk(uDiskName);
}

void UDiskInfoView::retranslateUI()
{
    showDisk(mCurrentUDiskName);
}
