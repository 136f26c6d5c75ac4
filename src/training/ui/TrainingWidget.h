#pragma once

#include <QStackedWidget>

// The full-screen window of the training pages, one shown at a time.
class TrainingWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TrainingWidget(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};
