#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class CheckUDisk;
class QComboBox;
class QLabel;
class QProgressBar;

// The chooser of the USB sticks present: a combo box of the sticks, a bar of the used
// share and a line with free and total space. Hidden while no stick is known.
class UDiskInfoView : public QWidget
{
    Q_OBJECT
public:
    struct UDiskInfo
    {
        qint64 freeBytes = 0;
        qint64 totalBytes = 0;
        QString volumeName;
        bool sizesValid = false;
    };

    explicit UDiskInfoView(QWidget *parent = nullptr);
    ~UDiskInfoView() override;

    void initView();
    void refreshUDiskInfo(QString uDiskName);
    QString currentUDiskName() const { return mCurrentUDiskName; }
    qint64 currentFreeBytes() const { return mCurrentFreeBytes; }
    void retranslateUI();

    QComboBox *comboBox() const { return mComboBox; }
    QString infoText() const;
    int usedPercent() const;

    // "12.3GB" from a byte count.
    static QString gigabytes(qint64 bytes);

private:
    void scanAllUDisks();
    void scanUDisk(const QString &key);
    void updateUDiskList();
    void showUDiskInfo(int index);
    void showDisk(const QString &key);
    // "name(key)" as the combo box shows it: the key shortened in its middle to fit.
    QString itemText(const QString &volumeName, const QString &key) const;

    CheckUDisk *mCheckUDisk = nullptr;
    QMap<QString, UDiskInfo> mUDiskMap;
    QString mCurrentUDiskName;
    qint64 mCurrentFreeBytes = 0;
    QLabel *mLabelIcon = nullptr;
    QComboBox *mComboBox = nullptr;
    QProgressBar *mProgressBar = nullptr;
    QLabel *mLabelInfo = nullptr;
    bool mInitialised = false;
};
