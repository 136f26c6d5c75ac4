#pragma once

#include <QDialog>
#include <QPoint>
#include <QVariant>

namespace Ui {
class AboutWidget;
}

// The product name and version with the update state: up to date, a newer version
// available (red dot, "Check Update" enabled), or an update package downloading ("Sure").
// "Check Update" downloads the update and restarts the program.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // "temp.zip" in the application folder: the downloading state; otherwise asks the
    // web service for the latest version.
    void checkUpdateState();

public slots:
    void retranslateUI();
    void init();
    void onGetLatestVersion(int code, QString msg, QVariant data);
    void onStartUpdate();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void showDownloading();

    Ui::AboutWidget *ui;
    bool isPressed = false;
    QPoint lastGlobalPos;
    bool isDownloading = false;
};
