#pragma once

#include <QStackedWidget>

// The full-screen window of the training pages, one shown at a time.
class TrainingWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TrainingWidget(QWidget *parent = nullptr);

signals:
    // The window manager's close: the open page is to quit as by its own Quit; the stack stays
    // until it does.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
