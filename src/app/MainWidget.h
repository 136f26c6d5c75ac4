#pragma once

#include <QStackedWidget>

// The screen-sized main window. It stacks the program's full-screen pages; for now
// the whiteboard page is an empty page until the board view takes its place.
class MainWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);

    QWidget *boardPage() const { return m_boardPage; }

public slots:
    // Another start of the program: bring the whiteboard forward.
    void appAlreadyRunning();
    // Show the whiteboard page full screen.
    void switchToBoard();
    // Leave the whiteboard for the desk: the main window hides.
    void switchToDesk();

private:
    QWidget *m_boardPage;
};
