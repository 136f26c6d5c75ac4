#pragma once

#include <QPoint>
#include <QWidget>

namespace Ui {
class UpdaterTooltip;
}

// The notice shown once after an update: the release remark of the latest version.
// Building it clears IsUpdaterDialog, so that it does not come again.
class UpdaterTooltip : public QWidget
{
    Q_OBJECT
public:
    explicit UpdaterTooltip(QWidget *parent = nullptr);
    ~UpdaterTooltip() override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    Ui::UpdaterTooltip *ui;
    bool isPressed = false;
    QPoint pressPos;
};
