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

    // "V4.4.6" against "V4.4.5": the first character dropped, parts compared as
    // numbers (text that is no number counts as 0); other part counts are never newer.
    static bool isNewerVersion(const QString &remote, const QString &local);

signals:
    void languageChanged();

public slots:
    void checkForUpdate();
    void onGetLatestVersion(int code, QString msg, QVariant data);
    void showUpdaterTooltip(QString remark);
};
