#pragma once

#include "MyBoardInfo.h"
#include "ThumbnailView.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class BoardListCalendar;
class BoardListForm;
class BoardScene;
class BoardView;
class MyBoardCloud;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The board view's page list: a "Mine" tab with the logged-in user's cloud pages of one day
// (asked for at the web service, downloaded and rebuilt as pages: MyBoardCloud) and a "Local"
// tab with the open pages of the local board day, each with its calendar; a login page stands
// in for "Mine" while nobody is logged in. Choosing a thumbnail tells the view which page to
// show.
class BoardListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BoardListWidget(BoardView *view, QWidget *parent = nullptr);
    ~BoardListWidget() override;

    // The form, owned.
    BoardListForm *ui = nullptr;

    QList<ThumbnailView *> myViews() const { return m_myViews; }
    QList<ThumbnailView *> localViews() const { return m_localViews; }
    QList<BoardScene *> myScenes() const;
    QList<MyBoardInfo> myBoardInfos() const;
    QList<QString> myBoardDates() const;
    // The Mine pages' dealings with the web service.
    MyBoardCloud *cloud() const { return m_cloud; }
    BoardListCalendar *myCalendar() const { return m_myCalendar; }
    BoardListCalendar *localCalendar() const { return m_localCalendar; }
    ThumbnailView *selectedView() const { return m_selectedView; }
    QString myDate() const { return m_myDate; }
    QString localDate() const { return m_localDate; }
    // True while a tab's slide runs; the tab's page changes when it ends.
    bool isSwitchingTab() const { return m_switching; }

signals:
    void sceneSelected(BoardScene *scene);
    void sceneRemoved(BoardScene *scene);
    void loginBtn();
    void loginBoardSuccessed();
    void getBoardDateListSuccess(QList<QString> dates);
    void updateLocalBoardList(int row, QString text);

public slots:
    void show(QList<BoardScene *> scenes, BoardScene *current);
    void close();
    void addScene(QList<ThumbnailView *> &views, BoardScene *scene, bool isLogin);
    void addScenes(QList<BoardScene *> scenes, QList<ThumbnailView *> &views, bool isLogin);
    void removeScene(BoardScene *scene);
    void removeAllScenes(bool removeMy, bool removeLocal);
    void setSelectedScene(QList<ThumbnailView *> views, BoardScene *scene, QScrollArea *area,
                          QPointer<ThumbnailView> &selected);
    void setSelectedScene(BoardScene *scene);
    void setSelectedView(QList<ThumbnailView *> views, ThumbnailView *view);
    bool containsScene(QList<ThumbnailView *> views, BoardScene *scene);
    void onViewClicked(ThumbnailView *view);
    void onLocalViewCloseButtonClicked(ThumbnailView *view);
    void onMyViewCloseButtonClicked(ThumbnailView *view);
    void retranslateUI();
    void addToMyBoardList(BoardScene *scene);
    void addNewBoardCurDate();
    int getMaxMyCloudID();
    void onClickedLoginBtn();
    void onLoginBoardSuccessed();
    void onClickedMyBoardBtn();
    void onClickedLocalBoardBtn();
    void onClickedCalendarBtn();
    void onGetMyBlackBoardByCalendar(QDate date);
    void onSetCheckDate(QDate date);

protected:
    bool event(QEvent *event) override;

private:
    void retranslateForm();
    bool loggedIn() const;
    bool onMinePage() const;
    void takeOutViews(QList<ThumbnailView *> &views, QWidget *contents);
    void deleteView(QList<ThumbnailView *> &views, QWidget *contents, ThumbnailView *view);
    void finishTabSwitch(bool mine);
    void scrollSelectedIntoView();
    void placeCalendar(BoardListCalendar *calendar);
    // Mine shows the pages of a downloaded day.
    void showDay(const QList<BoardScene *> &scenes);
    void showFirstPageOfDay(BoardScene *scene);
    void showPageInstead(BoardScene *copy, BoardScene *page);

    BoardView *m_view;
    QList<ThumbnailView *> m_localViews;
    QList<ThumbnailView *> m_myViews;
    bool m_isDragging = false;
    QPoint m_lastPos;
    BoardListCalendar *m_myCalendar = nullptr;
    BoardListCalendar *m_localCalendar = nullptr;
    MyBoardCloud *m_cloud = nullptr;
    QString m_myDate;
    QString m_localDate;
    QPointer<ThumbnailView> m_selectedView;

    bool m_firstShowDone = false;
    bool m_switching = false;
};
