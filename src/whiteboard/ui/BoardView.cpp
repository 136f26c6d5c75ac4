#include "BoardView.h"

#include "ui_FirstBar.h"
#include "ui_SecBar.h"
#include "ui_StyleBar.h"

#include "BoardScene.h"
#include "CurrentPopup.h"
#include "DlbClickButton.h"
#include "FirstBar.h"
#include "PenIcons.h"
#include "ScreenGeometry.h"
#include "MapView.h"
#include "MenuWidget.h"
#include "MessageBoxCustom.h"
#include "PageListFile.h"
#include "SaveBoardContentThread.h"
#include "SceneStateFile.h"
#include "PenSettingsBar.h"
#include "SecBar.h"
#include "Settings.h"
#include "StyleBar.h"

#include <QButtonGroup>
#include <QDir>
#include <QSet>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <cmath>

namespace {
// Width of the record button with its share of the second bar's spacing.
constexpr int kRecordButtonWidth = 102;
}

BoardView::BoardView(QWidget *parent)
    : QGraphicsView(parent)
{
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    mapView = new MapView(this);
    pen = QPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    createBars();
    setTransformationAnchor(QGraphicsView::NoAnchor);
    firstBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(pen));
    m_contentWriter = new SaveBoardContentThread(this);
    initializing = true;
    loadBoardContent(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()));
    onNewBoard();
    initializing = false;
}

bool BoardView::firstBoardLoadDone = false;

BoardView::~BoardView()
{
    // The list writer finishes its queued lists; running page saves get a bounded wait.
    delete m_contentWriter;
    m_contentWriter = nullptr;
    BoardScene::waitForSaves(3000);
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
    int a = 0;
    for (BoardScene *s : qAsConst(scenes))
        a = qMax(a, s->id());
    return a + 1;
}

bool BoardView::idTaken(int id, const QList<BoardScene *> &others) const
{
    for (BoardScene *s : others) {
        if (s->id() == id)
            return true;
    }
    return false;
}

int BoardView::freeSceneId(const QDate &day, const QList<BoardScene *> &others)
{
    int id = generateUniqueSceneId();
    for (BoardScene *s : others)
        id = qMax(id, s->id() + 1);
    // Files of a page that is not open (not listed, or not loaded) keep their name.
    const QDir dir = BaseScene::getContentDirByDate(day);
    const QString prefix = day.toString(QStringLiteral("yyMMdd"));
    for (;; ++id) {
        const QString name = prefix + QString::asprintf("%02d", id);
        if (!QFileInfo::exists(dir.filePath(name + QStringLiteral(".xml")))
            && !QFileInfo::exists(dir.filePath(name + QStringLiteral(".jpg"))) && !idTaken(id, scenes + others))
            return id;
    }
}

QList<BaseScene *> BoardView::openPages() const
{
    QList<BaseScene *> out;
    for (BoardScene *s : scenes)
        out.append(s);
    return out;
}

void BoardView::dropPage(BoardScene *s)
{
    scenes.removeOne(s);
    if (s->isCloudAndLocal()) {
        s->setCloudAndLocal(false);
        return;
    }
    // A running save works from its own snapshot, so the page can go now.
    if (scene() == s)
        setBoardScene(nullptr, false);
    delete s;
}

bool BoardView::saveBoardContent(int doSomeThing)
{
    if (doSomeThing == SaveBoardContentThread::Merge)
        m_contentWriter->merge(openPages());
    else if (doSomeThing == SaveBoardContentThread::Rewrite)
        m_contentWriter->rewrite(openPages(), {});
    return true;
}

void BoardView::removeEmptyDayFolder(const QString &listPath)
{
    // Only a day folder of the board tree, and only when it is empty; never a folder above it.
    const QFileInfo info(listPath);
    const QString day = info.completeBaseName();
    const QDir dir = info.dir();
    if (info.suffix() != QLatin1String("pagelist") || dir.dirName() != day
        || !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid())
        return;
    if (QFileInfo(dir.absolutePath()).dir().absolutePath() != BaseScene::getRootDir().absolutePath())
        return;
    QDir(dir.absolutePath() + QStringLiteral("/..")).rmdir(day);
}

QList<BoardScene *> BoardView::readPages(const QString &filePath, const QStringList &names, bool *renumbered)
{
    QList<BoardScene *> loaded;
    QList<BoardScene *> kept;
    for (BoardScene *s : qAsConst(scenes)) {
        if (s->isCloudAndLocal())
            kept.append(s);
    }
    QSet<QString> seen;
    const QDir dir = QFileInfo(filePath).dir();
    for (const QString &name : names) {
        if (!PageListFile::isPageName(name) || seen.contains(name))
            continue;
        seen.insert(name);
        SceneState state;
        if (!readSceneStateFile(dir.filePath(name + QStringLiteral(".xml")), &state))
            continue;
        auto *page = new BoardScene(this);
        page->applySceneState(&state);
        page->setActiveView(this);
        // The page is saved under its listed name: the id follows the name when the stored
        // day matches it.
        if (page->fileNameNoSuffix() != name && page->createTime().date().toString(QStringLiteral("yyMMdd")) == name.left(6))
            page->setId(name.mid(6).toInt());
        if (page->fileNameNoSuffix() != name || idTaken(page->id(), kept + loaded)) {
            // Renumbered pages take a name no file has yet and are saved under it at once.
            page->setId(freeSceneId(page->createTime().date(), loaded));
            page->saveBoardPage(true);
            *renumbered = true;
        }
        loaded.append(page);
    }
    return loaded;
}

bool BoardView::loadBoardContent(QString filePath)
{
    saveCurrentBoardScene(false);
    QStringList names;
    if (!PageListFile::readPageListFile(filePath, &names)) {
        removeEmptyDayFolder(filePath);
        return false;
    }
    bool renumbered = false;
    const QList<BoardScene *> loaded = readPages(filePath, names, &renumbered);
    firstBoardLoadDone = true;
    // A list naming nothing, or whose pages cannot be read, leaves the open pages.
    if (loaded.isEmpty())
        return names.isEmpty();
    const QList<BoardScene *> old = scenes;
    scenes = loaded;
    for (BoardScene *page : loaded)
        setBoardScene(page, true);
    for (BoardScene *s : old) {
        if (s->isCloudAndLocal())
            s->setCloudAndLocal(false);
        else
            delete s;
    }
    if (renumbered)
        saveBoardContent(SaveBoardContentThread::Merge);
    return true;
}

void BoardView::onBoardDateSelected(int, QString text)
{
    const QDate date = text.isEmpty() ? QDate::currentDate() : QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return;
    loadBoardContent(BaseScene::getBoardContentFilePathByDate(date));
}

void BoardView::onSceneRemoved(BoardScene *s)
{
    const int i = scenes.indexOf(s);
    if (i < 0)
        return;
    if (scenes.size() <= 1) {
        MessageBoxCustom::showSubjectMessage(nullptr, tr("Delete Board"), tr("Remove board failed"), Qt::AlignCenter,
                                             tr("you must keep a blackboard"), Qt::AlignHCenter | Qt::AlignTop,
                                             tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
        return;
    }
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Delete Board"), tr("Delete Board"), Qt::AlignCenter,
        tr("Are you sure you want to delete this page?"), Qt::AlignHCenter | Qt::AlignTop, tr("OK"), tr("Cancel"),
        MessageBoxCustom::PrimaryCancel);
    // The box is modal: the page may have gone meanwhile.
    const int at = scenes.indexOf(s);
    if (answer != MessageBoxCustom::ResultOk || at < 0 || scenes.size() <= 1)
        return;
    BoardScene *neighbour = at > 0 ? scenes.at(at - 1) : scenes.at(at + 1);
    // A page left for the neighbour keeps what was drawn on it.
    if (boardScene() != s)
        saveCurrentBoardScene(false);
    setBoardScene(neighbour, true);
    const PageListEntry removed = SaveBoardContentThread::entryOf(s);
    dropPage(s);
    m_contentWriter->rewrite(openPages(), {removed});
}

void BoardView::saveCurrentBoardScene(bool b)
{
    if (BoardScene *s = boardScene())
        s->saveBoardPage(b);
}

BoardScene *BoardView::newPage()
{
    auto *p = new BoardScene(this);
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    p->setSceneRect(QRectF(screen.topLeft(), QSizeF(std::lround(screen.width() * 3.0), std::lround(screen.height() * 3.0))));
    p->setId(freeSceneId(p->createTime().date(), {}));
    return p;
}

void BoardView::onNewBoard()
{
    hideAllBarsExceptFirstBar();
    saveCurrentBoardScene(false);
    BoardScene *p = newPage();
    BoardScene *current = boardScene();
    if (!initializing && current) {
        p->setBackgroundStyle(current->backgroundStyle());
        p->setBackgroundColor(current->backgroundColor());
    }
    scenes.append(p);
    setBoardScene(p, true);
    saveBoardContent(SaveBoardContentThread::Merge);
}

void BoardView::onSceneSelected(BoardScene *s)
{
    saveCurrentBoardScene(false);
    setBoardScene(s, false);
}

void BoardView::onBoardList()
{
    // The page list window comes with the board files; the button already saves the
    // page being left and closes the other third bar.
    saveCurrentBoardScene(false);
    hideThirdBars();
    changeToolPen();
}

void BoardView::on10PointTouch()
{
    saveCurrentBoardScene(false);
    BoardScene *p = newPage();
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
    const QString file = QFileDialog::getOpenFileName(this, tr("Select the image to insert"),
                                                      settings.insertPixmapLastOpenedDir(),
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
    const QString file = QFileDialog::getOpenFileName(this, tr("Open board file"), BaseScene::getRootDir().path(),
                                                      tr("Board file(*.pagelist)"));
    if (!file.isEmpty())
        loadBoardContent(file);
}

void BoardView::onSettings()
{
    // The settings dialog joins the program with the shell's dialogs.
}

void BoardView::onAbout()
{
    // The about dialog joins the program with the shell's dialogs.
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
        case BaseScene::PureColor: button = styleBar->ui->toolButtonStylePureColor; break;
        case BaseScene::Grid: button = styleBar->ui->toolButtonStyleGrid; break;
        case BaseScene::TwoLines: button = styleBar->ui->toolButtonStyle2Lines; break;
        case BaseScene::FourLines: button = styleBar->ui->toolButtonStyle4Lines; break;
        case BaseScene::FiveLines: button = styleBar->ui->toolButtonStyle5Lines; break;
        default: break;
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

void BoardView::onStylePureColor() { setBackgroundStyleOfPage(BaseScene::PureColor); }
void BoardView::onStyleGrid() { setBackgroundStyleOfPage(BaseScene::Grid); }
void BoardView::onStyle2Lines() { setBackgroundStyleOfPage(BaseScene::TwoLines); }
void BoardView::onStyle4Lines() { setBackgroundStyleOfPage(BaseScene::FourLines); }
void BoardView::onStyle5Lines() { setBackgroundStyleOfPage(BaseScene::FiveLines); }

void BoardView::onStartRecord()
{
    emit startRecord();
    changeToolPen();
}

void BoardView::setUpFirstBarPos()
{
    const QRect r = rect();
    firstBar->move(mapToGlobal(QPoint(r.width() / 2 + r.left() - firstBar->width() / 2,
                                      r.bottom() - firstBar->height() - 20)));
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
}

void BoardView::raiseBars()
{
    for (QWidget *bar : {static_cast<QWidget *>(firstBar), static_cast<QWidget *>(secBar),
                         static_cast<QWidget *>(styleBar), static_cast<QWidget *>(penSettingsBar)}) {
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
