#include "BoardView.h"

#include "BoardListWidget.h"
#include "BoardPages.h"
#include "BoardScene.h"
#include "CentredChooser.h"
#include "CurrentPopup.h"
#include "DlbClickButton.h"
#include "FirstBar.h"
#include "InkLayer.h"
#include "MapView.h"
#include "MenuWidget.h"
#include "PenIcons.h"
#include "PenSettingsBar.h"
#include "SecBar.h"
#include "Settings.h"
#include "StyleBar.h"

#include "ui_FirstBar.h"
#include "ui_SecBar.h"
#include "ui_StyleBar.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>

namespace {
// Width of the record button with its share of the second bar's spacing.
constexpr int kRecordButtonWidth = 102;
} // namespace

BoardView::BoardView(QWidget *parent)
    : QGraphicsView(parent)
{
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Finished ink is drawn from tiles; the view's item walk skips it.
    new InkLayer(this);
    mapView = new MapView(this);
    pen = QPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    createBars();
    setTransformationAnchor(QGraphicsView::NoAnchor);
    firstBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(pen));
    m_pages = new BoardPages(this);
    initializing = true;
    loadBoardContent(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()));
    onNewBoard();
    initializing = false;
}

bool BoardView::firstBoardLoadDone = false;

BoardView::~BoardView()
{
    // The list lets its cloud pages go while the view can still tell which one it shows.
    delete boardList;
    boardList = nullptr;
    delete m_pages;
    m_pages = nullptr;
}

SaveBoardContentThread *BoardView::contentWriter() const
{
    return m_pages->contentWriter();
}

int BoardView::freshPageId(const QDate &day)
{
    return m_pages->freshPageId(day);
}

void BoardView::createBars()
{
    firstBar = new FirstBar(this);
    connect(firstBar->ui->toolButtonStart, &DlbClickButton::rButtonClicked, this, &BoardView::onStartRClicked);
    connect(firstBar->ui->toolButtonStart, &DlbClickButton::lButtonClicked, this, &BoardView::onStartLClicked);
    connect(firstBar->ui->toolButtonStart, &DlbClickButton::dlbClicked, this, &BoardView::onStartDlbClicked);
    connect(firstBar->ui->toolButtonNewBoard, &QToolButton::clicked, this, &BoardView::onNewBoard);
    connect(firstBar->ui->toolButtonPenSettings, &QToolButton::clicked, this, &BoardView::onPenSettings);

    secBar = new SecBar(this);
    connect(secBar->ui->toolButtonPen, &QToolButton::clicked, this, &BoardView::onPen);
    connect(secBar->ui->toolButtonShape, &QToolButton::clicked, this, &BoardView::onShape);
    connect(secBar->ui->toolButtonMultiPen, &QToolButton::clicked, this, &BoardView::onMultiPen);
    connect(secBar->ui->toolButtonBoardList, &QToolButton::clicked, this, &BoardView::onBoardList);
    connect(secBar->ui->toolButtonStyle, &QToolButton::clicked, this, &BoardView::onStyle);
    connect(secBar->ui->toolButtonRecord, &QToolButton::clicked, this, &BoardView::onStartRecord);

    styleBar = new StyleBar(this);
    connect(styleBar->ui->toolButtonStylePureColor, &QToolButton::clicked, this, &BoardView::onStylePureColor);
    connect(styleBar->ui->toolButtonStyleGrid, &QToolButton::clicked, this, &BoardView::onStyleGrid);
    connect(styleBar->ui->toolButtonStyle2Lines, &QToolButton::clicked, this, &BoardView::onStyle2Lines);
    connect(styleBar->ui->toolButtonStyle4Lines, &QToolButton::clicked, this, &BoardView::onStyle4Lines);
    connect(styleBar->ui->toolButtonStyle5Lines, &QToolButton::clicked, this, &BoardView::onStyle5Lines);

    penSettingsBar = new PenSettingsBar(this);
    penSettingsBar->setColorScheme(PenSettingsBar::BoardScheme);
    connect(penSettingsBar, &PenSettingsBar::penSettingsChanged, this, &BoardView::onPenSettingsChanged);

    boardList = new BoardListWidget(this, this);
    connect(boardList, &BoardListWidget::sceneSelected, this, &BoardView::onSceneSelected);
    connect(boardList, &BoardListWidget::sceneRemoved, this, &BoardView::onSceneRemoved);
    connect(boardList, &BoardListWidget::updateLocalBoardList, this, &BoardView::onBoardDateSelected);
    connect(boardList, &BoardListWidget::loginBtn, this, [this] {
        hideAllBarsExceptFirstBar();
        emit boardLogin();
    });
    connect(this, &BoardView::loginBoardSuccessed, boardList, &BoardListWidget::loginBoardSuccessed);
}

void BoardView::show()
{
    QWidget::show();
    setUpFirstBarPos();
}

BoardScene *BoardView::boardScene()
{
    return qobject_cast<BoardScene *>(scene());
}

void BoardView::setBoardScene(BoardScene *s, bool b)
{
    setScene(s);
    if (s) {
        s->setInputMode(BoardScene::NormalInput);
        s->setBoardView(this);
        s->setActiveView(this);
        s->setToolPen(pen);
        s->setToolBrush(brush);
        s->setTool(BaseScene::PenTool);
    }
    changeToolPen();
    resetTransform();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    mapView->setSourceScene(s, b);
}

int BoardView::generateUniqueSceneId()
{
    return m_pages->generateUniqueSceneId();
}

bool BoardView::saveBoardContent(int doSomeThing)
{
    return m_pages->save(doSomeThing);
}

bool BoardView::loadBoardContent(QString filePath)
{
    return m_pages->load(filePath);
}

void BoardView::onBoardDateSelected(int, QString text)
{
    const QDate date = text.isEmpty() ? QDate::currentDate() : QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return;
    loadBoardContent(BaseScene::getBoardContentFilePathByDate(date));
    boardList->update();
}

void BoardView::onSceneRemoved(BoardScene *s)
{
    m_pages->remove(s);
}

void BoardView::saveCurrentBoardScene(bool b)
{
    if (BoardScene *s = boardScene())
        s->saveBoardPage(b);
}

void BoardView::onNewBoard()
{
    boardList->addNewBoardCurDate();
    hideAllBarsExceptFirstBar();
    m_pages->addNewPage();
}

void BoardView::onSceneSelected(BoardScene *s)
{
    m_pages->switchTo(s);
}

void BoardView::onBoardList()
{
    saveCurrentBoardScene(false);
    hideThirdBars();
    showBoardList();
    changeToolPen();
}

void BoardView::showBoardList()
{
    boardList->show(scenes, boardScene());
    // Opened without the second bar (after a load), it still sits where that bar would be.
    if (!secBar->isVisible())
        setUpSecBarPos();
    setUpThirdBarPos(boardList);
}

void BoardView::on10PointTouch()
{
    saveCurrentBoardScene(false);
    BoardScene *p = m_pages->newMultiPenPage();
    p->setToolPen(pen);
    p->setToolBrush(brush);
    p->setTool(BaseScene::PenTool);
    changeToolPen();
    p->setMultiPenMode(BoardScene::TenPointTouch);
    emit switchToMultiPen(p);
}

void BoardView::onMultiPen()
{
    on10PointTouch();
}

void BoardView::onPixmap()
{
    hideAllBarsExceptFirstBar();
    Settings settings;
    const QString file =
        CentredChooser::openFileName(this, tr("Select the image to insert"), settings.insertPixmapLastOpenedDir(),
                                     tr("Image files(*.jpg *.bmp *.png)"));
    BoardScene *s = boardScene();
    if (file.isEmpty() || !s)
        return;
    s->setCurrentPixmapFilePath(file);
    s->setTool(BaseScene::PictureTool);
    settings.setInsertPixmapLastOpenedDir(QFileInfo(file).dir().path());
}

void BoardView::onShape()
{
    onPixmap();
}

void BoardView::onOpenBoardFile()
{
    hideAllBarsExceptFirstBar();
    const QString file = CentredChooser::openFileName(this, tr("Open board file"), BaseScene::getRootDir().path(),
                                                      tr("Board file(*.pagelist)"));
    if (!file.isEmpty())
        loadBoardContent(file);
}

void BoardView::onSettings()
{
    if (!settingsDialogFactory)
        return;
    if (QWidget *dialog = settingsDialogFactory())
        setCurrentPopup(dialog);
}

void BoardView::onAbout()
{
    if (!aboutDialogFactory)
        return;
    if (QWidget *dialog = aboutDialogFactory())
        setCurrentPopup(dialog);
}

void BoardView::onStartLClicked()
{
    closeCurrentPopup();
    if (secBar->isVisible()) {
        hideAllBarsExceptFirstBar();
        return;
    }
    hideAllBarsExceptFirstBar();
    secBar->show();
    setUpSecBarPos();
    secBar->ui->toolButtonPen->setChecked(true);
}

void BoardView::onStartRClicked()
{
    closeCurrentPopup();
    auto *menu = new MenuWidget(this);
    menu->setFixedSize(291, 234);
    menu->addItem(QIcon(QStringLiteral(":/resources/images/menu/open_file.png")), tr("Open board"), this,
                  SLOT(onOpenBoardFile()), QKeySequence());
    menu->addItem(QIcon(QStringLiteral(":/resources/images/menu/settings.png")), tr("Settings"), this,
                  SLOT(onSettings()), QKeySequence());
    menu->addItem(QIcon(QStringLiteral(":/resources/images/menu/about.png")), tr("About"), this, SLOT(onAbout()),
                  QKeySequence());
    menu->show();
    setUpFirstBarMenuPos(menu);
}

void BoardView::onStartDlbClicked()
{
    closeCurrentPopup();
    saveCurrentBoardScene(false);
    emit switchToDesk();
}

void BoardView::changeToolPen()
{
    if (BoardScene *s = boardScene())
        s->setTool(BaseScene::PenTool);
    QIcon icon;
    icon.addFile(QStringLiteral(":/resources/images/second_toolbar/btn_pen.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/resources/images/second_toolbar/btn_pen_2.png"), QSize(), QIcon::Active, QIcon::On);
    secBar->ui->toolButtonPen->setIcon(icon);
    secBar->ui->toolButtonPen->setText(tr("Pen"));
}

void BoardView::onPen()
{
    BoardScene *s = boardScene();
    if (!s)
        return;
    const bool checked = secBar->ui->toolButtonPen->isChecked();
    if (checked && s->tool() == BaseScene::PenTool) {
        s->setTool(BaseScene::EraserTool);
        QIcon icon;
        const QString erase = QStringLiteral(":/resources/images/second_toolbar/btn_erase.png");
        icon.addFile(erase, QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(erase, QSize(), QIcon::Active, QIcon::On);
        secBar->ui->toolButtonPen->setIcon(icon);
        secBar->ui->toolButtonPen->setText(tr("Erase"));
        return;
    }
    changeToolPen();
}

void BoardView::onPenSettings()
{
    if (!penSettingsBar->isHidden()) {
        penSettingsBar->hide();
        return;
    }
    hideAllBarsExceptFirstBar();
    penSettingsBar->setPen(pen);
    penSettingsBar->show();
    const QPoint q = firstBar->mapToParent(firstBar->ui->toolButtonPenSettings->pos());
    penSettingsBar->move(q.x() + 4, q.y() - penSettingsBar->height());
}

void BoardView::onPenSettingsChanged(QPen p)
{
    pen = p;
    firstBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(pen));
    changeToolPen();
    if (BoardScene *s = boardScene())
        s->setToolPen(pen);
}

void BoardView::onStyle()
{
    hideThirdBars();
    styleBar->show();
    setUpThirdBarPos(styleBar);
    if (BoardScene *s = boardScene()) {
        QToolButton *button = nullptr;
        switch (s->backgroundStyle()) {
        case BaseScene::PureColor:
            button = styleBar->ui->toolButtonStylePureColor;
            break;
        case BaseScene::Grid:
            button = styleBar->ui->toolButtonStyleGrid;
            break;
        case BaseScene::TwoLines:
            button = styleBar->ui->toolButtonStyle2Lines;
            break;
        case BaseScene::FourLines:
            button = styleBar->ui->toolButtonStyle4Lines;
            break;
        case BaseScene::FiveLines:
            button = styleBar->ui->toolButtonStyle5Lines;
            break;
        default:
            break;
        }
        if (button) {
            button->setChecked(true);
        } else {
            // A style without a button: none of them is on.
            QButtonGroup *group = styleBar->group();
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
        }
    }
    changeToolPen();
}

void BoardView::setBackgroundStyleOfPage(int style)
{
    if (BoardScene *s = boardScene())
        s->setBackgroundStyle(BaseScene::BGStyle(style));
}

void BoardView::onStylePureColor()
{
    setBackgroundStyleOfPage(BaseScene::PureColor);
}
void BoardView::onStyleGrid()
{
    setBackgroundStyleOfPage(BaseScene::Grid);
}
void BoardView::onStyle2Lines()
{
    setBackgroundStyleOfPage(BaseScene::TwoLines);
}
void BoardView::onStyle4Lines()
{
    setBackgroundStyleOfPage(BaseScene::FourLines);
}
void BoardView::onStyle5Lines()
{
    setBackgroundStyleOfPage(BaseScene::FiveLines);
}

void BoardView::onStartRecord()
{
    emit startRecord();
    changeToolPen();
}

void BoardView::setUpFirstBarPos()
{
    const QRect r = rect();
    firstBar->move(
        mapToGlobal(QPoint(r.width() / 2 + r.left() - firstBar->width() / 2, r.bottom() - firstBar->height() - 20)));
}

void BoardView::setUpFirstBarMenuPos(QMenu *menu)
{
    const QPoint p = firstBar->mapToParent(firstBar->ui->toolButtonStart->pos());
    menu->move(p.x() - 90, p.y() - menu->height());
}

void BoardView::setUpSecBarPos()
{
    const QRect r = rect();
    const int y = mapFromGlobal(firstBar->pos()).y() - secBar->height();
    secBar->move(mapToGlobal(QPoint(r.width() / 2 + r.left() - secBar->width() / 2, y)));
}

void BoardView::setUpThirdBarPos(QWidget *w)
{
    const QRect r = rect();
    const int y = mapFromGlobal(secBar->pos()).y() - w->height() - 20;
    w->move(mapToGlobal(QPoint(r.width() / 2 + r.left() - w->width() / 2, y)));
}

void BoardView::hideAllBarsExceptFirstBar()
{
    hideSecondBars();
    hideThirdBars();
}

void BoardView::hideAllBars()
{
    firstBar->hide();
    hideAllBarsExceptFirstBar();
}

void BoardView::hideSecondBars()
{
    secBar->close();
    penSettingsBar->close();
}

void BoardView::hideThirdBars()
{
    styleBar->close();
    boardList->close();
}

void BoardView::raiseBars()
{
    for (QWidget *bar :
         {static_cast<QWidget *>(firstBar), static_cast<QWidget *>(secBar), static_cast<QWidget *>(styleBar),
          static_cast<QWidget *>(penSettingsBar), static_cast<QWidget *>(boardList)}) {
        if (bar->isVisible())
            bar->raise();
    }
}

void BoardView::secBarRecordBtnHide()
{
    hideAllBarsExceptFirstBar();
    // Only a change of the button's state changes the width, so repeated calls keep the bar whole.
    if (secBar->ui->toolButtonRecord->isHidden())
        return;
    secBar->ui->toolButtonRecord->hide();
    secBar->resize(secBar->width() - kRecordButtonWidth, secBar->height());
}

void BoardView::secBarRecordBtnShow()
{
    hideAllBarsExceptFirstBar();
    if (!secBar->ui->toolButtonRecord->isHidden())
        return;
    secBar->ui->toolButtonRecord->show();
    secBar->resize(secBar->width() + kRecordButtonWidth, secBar->height());
}

void BoardView::retranslateUI()
{
    firstBar->retranslateUI();
    secBar->retranslateUI();
    styleBar->retranslateUI();
    penSettingsBar->retranslateUI();
    boardList->retranslateUI();
    // The pen button's text follows the tool, not the form.
    if (BoardScene *s = boardScene()) {
        secBar->ui->toolButtonPen->setText(s->tool() == BaseScene::EraserTool ? tr("Erase") : tr("Pen"));
    }
}

void BoardView::changeEvent(QEvent *event)
{
    // A new translator reaches every widget; the bars are windows of their own.
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    QGraphicsView::changeEvent(event);
}

void BoardView::mousePressEvent(QMouseEvent *event)
{
    hideAllBarsExceptFirstBar();
    closeCurrentPopup();
    QGraphicsView::mousePressEvent(event);
}

bool BoardView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::TouchBegin) {
        hideAllBarsExceptFirstBar();
        closeCurrentPopup();
    }
    return QGraphicsView::viewportEvent(event);
}

void BoardView::showEvent(QShowEvent *event)
{
    firstBar->hide();
    hideAllBarsExceptFirstBar();
    firstBar->show();
    setUpFirstBarPos();
    QGraphicsView::showEvent(event);
}

void BoardView::hideEvent(QHideEvent *event)
{
    firstBar->hide();
    hideAllBarsExceptFirstBar();
    closeCurrentPopup();
    QGraphicsView::hideEvent(event);
}
