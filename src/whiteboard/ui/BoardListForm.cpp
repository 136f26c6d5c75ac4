#include "BoardListForm.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace {
QScrollArea *makeScrollArea(QWidget *page, QWidget *holder, const QString &name, QWidget **contents,
                            const QString &contentsName)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(holder);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    auto *area = new QScrollArea(holder);
    area->setObjectName(name);
    area->setMinimumSize(931, 201);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    area->setWidgetResizable(true);
    *contents = new QWidget;
    (*contents)->setObjectName(contentsName);
    (*contents)->setGeometry(0, 0, 931, 201);
    area->setWidget(*contents);
    holderLayout->addWidget(area);
    return area;
}
} // namespace

void BoardListForm::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("BoardListWidget"));
    form->resize(1012, 314);
    form->setMinimumSize(1000, 165);
    widgetContent = new QWidget(form);
    widgetContent->setObjectName(QStringLiteral("widgetContent"));
    widgetContent->setGeometry(0, 0, 1012, 314);

    stackedWidget = new QStackedWidget(widgetContent);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setGeometry(41, 100, 931, 201);
    pageMyBoard = new QWidget;
    pageMyBoard->setObjectName(QStringLiteral("pageMyBoard"));
    auto *widgetMyBoard = new QWidget(pageMyBoard);
    widgetMyBoard->setObjectName(QStringLiteral("widgetMyBoard"));
    scrollArea = makeScrollArea(pageMyBoard, widgetMyBoard, QStringLiteral("scrollArea"), &scrollAreaMyBoard,
                                QStringLiteral("scrollAreaMyBoard"));
    pageLocalBoard = new QWidget;
    pageLocalBoard->setObjectName(QStringLiteral("pageLocalBoard"));
    auto *widgetLocalBoard = new QWidget(pageLocalBoard);
    widgetLocalBoard->setObjectName(QStringLiteral("widgetLocalBoard"));
    scrollArea_2 = makeScrollArea(pageLocalBoard, widgetLocalBoard, QStringLiteral("scrollArea_2"),
                                  &scrollAreaLocalBoard, QStringLiteral("scrollAreaLocalBoard"));
    pageLogin = new QWidget;
    pageLogin->setObjectName(QStringLiteral("pageLogin"));
    toolButtonLogin = new QToolButton(pageLogin);
    toolButtonLogin->setObjectName(QStringLiteral("toolButtonLogin"));
    toolButtonLogin->setGeometry(334, 108, 263, 67);
    labelTip = new QLabel(pageLogin);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setGeometry(0, 30, 931, 71);
    labelTip->setAlignment(Qt::AlignCenter);
    stackedWidget->addWidget(pageMyBoard);
    stackedWidget->addWidget(pageLocalBoard);
    stackedWidget->addWidget(pageLogin);

    toolButtonCalendar = new QToolButton(widgetContent);
    toolButtonCalendar->setObjectName(QStringLiteral("toolButtonCalendar"));
    toolButtonCalendar->setGeometry(800, 36, 171, 49);
    toolButtonCalendar->setIcon(QIcon(QStringLiteral(":/resources/images/board_list/calendar_btn.png")));
    toolButtonCalendar->setIconSize(QSize(30, 30));
    toolButtonCalendar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    widgetBtn = new QWidget(widgetContent);
    widgetBtn->setObjectName(QStringLiteral("widgetBtn"));
    widgetBtn->setGeometry(60, 36, 240, 49);
    labelBtn = new QLabel(widgetBtn);
    labelBtn->setObjectName(QStringLiteral("labelBtn"));
    labelBtn->setGeometry(0, 0, 120, 49);
    toolButtonMy = new QToolButton(widgetBtn);
    toolButtonMy->setObjectName(QStringLiteral("toolButtonMy"));
    toolButtonMy->setGeometry(0, 0, 120, 49);
    toolButtonLocal = new QToolButton(widgetBtn);
    toolButtonLocal->setObjectName(QStringLiteral("toolButtonLocal"));
    toolButtonLocal->setGeometry(120, 0, 120, 49);
    // The constructor shows the Local page: its button is the one the highlight marks.
    labelBtn->move(toolButtonLocal->pos());
    toolButtonLocal->setEnabled(false);
    retranslateUi(form);
}

void BoardListForm::retranslateUi(QWidget *)
{
    toolButtonLogin->setText(QCoreApplication::translate("BoardListWidget", "login"));
    labelTip->setText(QCoreApplication::translate("BoardListWidget", "View my board files after login"));
    toolButtonCalendar->setText(QCoreApplication::translate("BoardListWidget", " 选择日期"));
    toolButtonMy->setText(QCoreApplication::translate("BoardListWidget", "我的"));
    toolButtonLocal->setText(QCoreApplication::translate("BoardListWidget", "本地"));
    labelBtn->setText(QString());
}
