#pragma once

#include <QBrush>
#include <QGraphicsView>
#include <QList>
#include <QPen>

class BaseScene;
class BoardScene;
class SaveBoardContentThread;
struct PageListEntry;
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
    bool initializing = true;
    // Set by the first load that could read its list.
    static bool firstBoardLoadDone;

    // The one writer of the day page lists.
    SaveBoardContentThread *contentWriter() const { return m_contentWriter; }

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
    BoardScene *newPage();
    // An id above the open ids whose page files do not exist yet on the page's day.
    int freeSceneId(const QDate &day, const QList<BoardScene *> &others);
    bool idTaken(int id, const QList<BoardScene *> &others) const;
    // Drops a page from the open pages: a cloud-and-local page stays alive, any other goes.
    void dropPage(BoardScene *s);
    // The open pages read from a day list; renumbered pages are saved at once.
    QList<BoardScene *> readPages(const QString &filePath, const QStringList &names, bool *renumbered);
    void removeEmptyDayFolder(const QString &listPath);
    QList<BaseScene *> openPages() const;

    SaveBoardContentThread *m_contentWriter = nullptr;
    void setBackgroundStyleOfPage(int style);
};
