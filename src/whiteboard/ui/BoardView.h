#pragma once

#include <QBrush>
#include <QDate>
#include <QGraphicsView>
#include <QList>
#include <QPen>

#include <functional>

class BoardListWidget;
class BoardPages;
class BoardScene;
class SaveBoardContentThread;
class FirstBar;
class MapView;
class PenSettingsBar;
class QMenu;
class SecBar;
class StyleBar;

// The full-screen whiteboard: shows one page at a time, keeps the open pages and owns the
// floating bars, the pen settings and the minimap.
class BoardView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit BoardView(QWidget *parent = nullptr);
    ~BoardView() override;

    QPen pen;
    QBrush brush;
    FirstBar *firstBar = nullptr;
    SecBar *secBar = nullptr;
    StyleBar *styleBar = nullptr;
    PenSettingsBar *penSettingsBar = nullptr;
    QList<BoardScene *> scenes;
    MapView *mapView = nullptr;
    // The page list with the user's cloud pages; made with the bars, kept for the view's life.
    BoardListWidget *boardList = nullptr;
    bool initializing = true;
    // Set by the first load that could read its list.
    static bool firstBoardLoadDone;

    // The one writer of the day page lists.
    SaveBoardContentThread *contentWriter() const;
    // An id for a page of that day that no open or cloud page and no page file there has.
    int freshPageId(const QDate &day);
    // Shows the page list with the open pages, the current one selected, above the bars.
    void showBoardList();

    // The shell's dialogs live above the whiteboard: the main window sets these. Each makes
    // a new parentless window and shows it; the view keeps it as the current pop-up.
    std::function<QWidget *()> settingsDialogFactory;
    std::function<QWidget *()> aboutDialogFactory;

signals:
    void switchToDesk();
    void switchToMultiPen(BoardScene *s);
    void startRecord();
    void boardLogin();
    void loginBoardSuccessed();

public slots:
    void show();
    void setBoardScene(BoardScene *s, bool b);
    void setBoardScene(BoardScene *s) { setBoardScene(s, true); }
    BoardScene *boardScene();
    int generateUniqueSceneId();
    void saveCurrentBoardScene(bool b);
    void saveCurrentBoardScene() { saveCurrentBoardScene(false); }
    void secBarRecordBtnShow();
    void secBarRecordBtnHide();
    void retranslateUI();
    void onSettings();
    void onAbout();
    void onOpenBoardFile();
    void onStartLClicked();
    void onStartRClicked();
    void onStartDlbClicked();
    void onNewBoard();
    void onPenSettings();
    void changeToolPen();
    void onPen();
    void onShape();
    void onMultiPen();
    void onBoardList();
    void onStyle();
    void onStartRecord();
    void on10PointTouch();
    void onStylePureColor();
    void onStyleGrid();
    void onStyle2Lines();
    void onStyle4Lines();
    void onStyle5Lines();
    void onPenSettingsChanged(QPen p);
    void onSceneSelected(BoardScene *s);
    void onSceneRemoved(BoardScene *s);
    void onBoardDateSelected(int row, QString text);
    bool loadBoardContent(QString filePath);
    bool saveBoardContent(int doSomeThing);
    void setUpFirstBarPos();
    void setUpFirstBarMenuPos(QMenu *menu);
    void setUpSecBarPos();
    void setUpThirdBarPos(QWidget *w);
    void hideAllBarsExceptFirstBar();
    void hideAllBars();
    void hideSecondBars();
    void hideThirdBars();
    // Puts the open bars back above the view's window after the window was raised.
    void raiseBars();
    void onPixmap();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A touch on the board closes the bars and the pop-up as a press does.
    bool viewportEvent(QEvent *event) override;

private:
    void createBars();
    void setBackgroundStyleOfPage(int style);

    // The open pages and their files.
    BoardPages *m_pages = nullptr;
};
