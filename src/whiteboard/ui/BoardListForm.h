#pragma once

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QWidget;

// The board list's form: its widgets by the object names the style sheet and the program use.
class BoardListForm
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QWidget *widgetContent = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *pageMyBoard = nullptr;
    QWidget *pageLocalBoard = nullptr;
    QWidget *pageLogin = nullptr;
    QScrollArea *scrollArea = nullptr;
    QScrollArea *scrollArea_2 = nullptr;
    QWidget *scrollAreaMyBoard = nullptr;
    QWidget *scrollAreaLocalBoard = nullptr;
    QToolButton *toolButtonLogin = nullptr;
    QLabel *labelTip = nullptr;
    QToolButton *toolButtonCalendar = nullptr;
    QWidget *widgetBtn = nullptr;
    QToolButton *toolButtonMy = nullptr;
    QToolButton *toolButtonLocal = nullptr;
    QLabel *labelBtn = nullptr;
};
