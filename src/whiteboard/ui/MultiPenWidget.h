#pragma once

#include <QWidget>

class BoardScene;
class TouchButton;

namespace Ui {
class MultiPenWidget;
}

// The main window's multi-pen page: one board page for ten-point touch and a close button.
class MultiPenWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MultiPenWidget(QWidget *parent = nullptr);
    ~MultiPenWidget() override;

    Ui::MultiPenWidget *ui;
    TouchButton *closeButton() const { return m_closeButton; }

signals:
    void closeButtonClicked();

public slots:
    void show();
    void setMultiPenScenes(BoardScene *s);
    // Saves the page when it was drawn on. Closing the page (or giving another) saves it and
    // lets it go once the save has ended.
    void saveBoardPages();
    void retranslateUI();
    void onCloseButton();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TouchButton *m_closeButton = nullptr;
};
