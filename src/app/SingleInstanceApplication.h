#pragma once

#include <QApplication>
#include <QVariant>

// The application object: turns language changes into languageChanged() and
// runs the update check.
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT
public:
    SingleInstanceApplication(int &argc, char **argv);

    bool event(QEvent *e) override;

signals:
    void languageChanged();

public slots:
    void checkForUpdate();
    void onGetLatestVersion(int code, QString msg, QVariant data);
    void showUpdaterTooltip(QString remark);
};
