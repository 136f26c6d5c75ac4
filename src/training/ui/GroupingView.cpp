#include "GroupingView.h"

#include "FileListBar.h"
#include "GroupingEmptyWidget.h"
#include "MessageBoxCustom.h"
#include "ScreenGeometry.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "ViewRecordBtnWidget.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

class GroupingView::CommandScope
{
public:
    explicit CommandScope(GroupingView *view)
        : m_view(view)
        , m_wasBusy(view->m_busy)
    {
        view->m_busy = true;
        view->m_toolBar->setEnabled(false);
    }
    ~CommandScope()
    {
        if (m_view) {
            m_view->m_busy = m_wasBusy;
            m_view->m_toolBar->setEnabled(!m_wasBusy);
        }
    }

private:
    QPointer<GroupingView> m_view;
    bool m_wasBusy;
};

GroupingView::GroupingView(QWidget *parent)
    : QWidget(parent)
    , m_api(new VideoApi)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupingView"));
    resize(966, 540);
    setWindowTitle(QStringLiteral("Form"));
    setStyleSheet(QStringLiteral("#scrollWidget {background-color:#222222;}"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_large = new VLCGroupingPlayer(this);
    m_large->setObjectName(QStringLiteral("widgetTeacherVideo"));
    layout->addWidget(m_large);

    m_playerList = new QWidget(this);
    m_playerList->setObjectName(QStringLiteral("widgetPlayerList"));
    m_playerList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_playerList->setFixedWidth(564);
    auto *listLayout = new QVBoxLayout(m_playerList);
    listLayout->setObjectName(QStringLiteral("verticalLayout"));
    listLayout->setSpacing(0);
    listLayout->setContentsMargins(0, 2, 0, 0);
    m_scrollArea = new FileListBar(m_playerList);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_scrollArea->setFixedWidth(564);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    m_scrollArea->setWidgetResizable(true);
    m_scrollWidget = new QWidget;
    m_scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    m_scrollWidget->setGeometry(0, 0, 564, 538);
    m_scrollWidget->setFixedWidth(564);
    auto *tilesLayout = new QVBoxLayout(m_scrollWidget);
    tilesLayout->setSpacing(6);
    tilesLayout->setContentsMargins(10, 0, 0, 0);
    for (auto &tile : m_tiles) {
        tile = new VLCGroupingPlayer(kTileWidth, kTileHeight, m_scrollWidget);
        tile->setSelectable(true);
        tilesLayout->addWidget(tile);
    }
    for (int i = 0; i < 5; ++i) {
        auto *empty = new GroupingEmptyWidget(kTileWidth, kTileHeight, m_scrollWidget);
        m_placeholders << empty;
        tilesLayout->addWidget(empty);
    }
    m_scrollArea->setWidget(m_scrollWidget);
    listLayout->addWidget(m_scrollArea);
    layout->addWidget(m_playerList);

    m_toolBar = new ViewRecordBtnWidget(this);
    m_toolBar->hide();

    connect(m_large, &VLCGroupingPlayer::sig_fullScreen, this, &GroupingView::onFullScreen);
    for (VLCGroupingPlayer *tile : m_tiles) {
        connect(tile, &VLCGroupingPlayer::sig_fullScreen, this, &GroupingView::onFullScreen);
        connect(tile, &VLCGroupingPlayer::sig_select, this, &GroupingView::onSelected);
    }
    for (VLCGroupingPlayer *tile : m_tiles)
        connect(m_scrollArea, &FileListBar::sig_moving, tile, &VLCGroupingPlayer::resetPlayerCtrlPos);
    connect(m_scrollArea, &FileListBar::sig_release, this, [this] {
        for (VLCGroupingPlayer *tile : m_tiles)
            tile->update();
        for (GroupingEmptyWidget *empty : qAsConst(m_placeholders))
            empty->update();
    });
    connect(m_toolBar, &ViewRecordBtnWidget::startRecord, this, &GroupingView::startRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::stopRecord, this, &GroupingView::stopRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::pauseRecord, this, &GroupingView::pauseRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::continueRecord, this, &GroupingView::pauseRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::quitTraining, this, &GroupingView::onClose);
    m_recordTimer.setInterval(1000);
    connect(&m_recordTimer, &QTimer::timeout, this, &GroupingView::updateLabelRecordTime);
}

GroupingView::~GroupingView() = default;

VLCGroupingPlayer *GroupingView::studentTile(int index) const
{
    return index >= 0 && index < 3 ? m_tiles[index] : nullptr;
}

QString GroupingView::channelTitle(int channel) const
{
    switch (channel) {
    case 1:
        return tr("teacher");
    case 2:
        return tr("student 1");
    case 3:
        return tr("student 2");
    case 4:
        return tr("student 3");
    default:
        return QString();
    }
}

void GroupingView::retranslateUI()
{
    m_toolBar->retranslateUI();
    for (GroupingEmptyWidget *empty : qAsConst(m_placeholders))
        empty->retranslateUI();
}

bool GroupingView::wait(int ms)
{
    QPointer<GroupingView> self(this);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !self.isNull();
}

void GroupingView::showOnAllTiles(const QString &text, bool autoHide)
{
    m_large->showMessage(text, autoHide);
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->showMessage(text, autoHide);
}

void GroupingView::start()
{
    const int generation = ++m_generation;
    QPointer<GroupingView> self(this);
    m_toolBar->showStartRecordPage();
    placeToolBar();
    m_toolBar->show();
    m_toolBar->raise();
    m_large->setTitle(channelTitle(1));
    for (int i = 0; i < 3; ++i)
        m_tiles[i]->setTitle(channelTitle(i + 1));
    showOnAllTiles(tr("Hard loading..."), true);
    if (VideoApi::deviceAddress().isEmpty()) {
        m_liveOn = false;
        showOnAllTiles(tr("Network error, please check network connection or IP Settings"), false);
        return;
    }
    // A fresh client, so that an earlier failure's code does not read as this one's.
    if (!m_busy)
        m_api.reset(new VideoApi);
    CommandScope scope(this);
    // From here the device may be live for this page, whatever the page learns.
    m_liveAsked = true;
    if (!m_api->startLive() && (!self || !isCurrent(generation) || m_api->errorCode() != VideoApi::ServerError)) {
        if (self && isCurrent(generation)) {
            m_liveAsked = false;
            m_liveOn = false;
            QString text = m_api->error();
            if (text.isEmpty())
                text = tr("Network error, please check network connection or IP Settings");
            showOnAllTiles(text, false);
        }
        return;
    }
    if (!self || !isCurrent(generation))
        return;
    m_api->setStartRtspLive(true);
    if (!self || !isCurrent(generation))
        return;
    m_api->setChannelTop(1);
    if (!self || !isCurrent(generation))
        return;
    m_api->setRecorderEnable(7, 3);
    if (!self || !isCurrent(generation))
        return;
    const QString film = m_api->getPlayLiveRtsp();
    m_liveOn = true;
    m_large->setChannel(1);
    for (int i = 0; i < 3; ++i) {
        m_tiles[i]->setChannel(i + 1);
        m_tiles[i]->setSelected(i == 0);
    }
    m_large->open(film, true);
    m_tiles[0]->open(m_api->getPlayStream1(), true);
    m_tiles[1]->open(m_api->getPlayStream2(), true);
    m_tiles[2]->open(m_api->getPlayStream3(), true);
    m_large->play();
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->play();
    raiseWindows();
}

void GroupingView::raiseWindows()
{
    // The overlays and the tool bar are windows of their own: keep them over the page.
    m_large->overlay()->raise();
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->overlay()->raise();
    m_toolBar->raise();
}

void GroupingView::setTopChannel(int channel)
{
    m_large->setChannel(channel);
    m_large->setTitle(channelTitle(channel));
}

void GroupingView::onSelected(VLCGroupingPlayer *source)
{
    if (!source)
        return;
    for (VLCGroupingPlayer *tile : m_tiles)
        if (tile != source)
            tile->setSelected(false);
    const int channel = source->channel();
    if (channel == -1)
        return;
    QPointer<GroupingView> self(this);
    const int generation = m_generation;
    {
        CommandScope scope(this);
        m_api->setChannelTop(channel);
    }
    if (self && isCurrent(generation))
        setTopChannel(channel);
}

void GroupingView::onFullScreen(VLCGroupingPlayer *source)
{
    if (!source)
        return;
    const int top = m_large->channel();
    const int channel = source->channel();
    if (top == -1 || channel == -1)
        return;
    if (top != channel) {
        QPointer<GroupingView> self(this);
        const int generation = m_generation;
        {
            CommandScope scope(this);
            m_api->setChannelTop(channel);
        }
        if (!self || !isCurrent(generation))
            return;
        setTopChannel(channel);
    }
    if (isFullScreen()) {
        m_large->setFullScreenIcon(false);
        showNormal();
        m_playerList->show();
        m_toolBar->show();
        raiseWindows();
    } else {
        m_playerList->hide();
        m_toolBar->hide();
        m_large->setFullScreenIcon(true);
        showFullScreen();
    }
}

void GroupingView::startRecord()
{
    if (!m_liveOn || m_busy || m_recording)
        return;
    const int generation = m_generation;
    QPointer<GroupingView> self(this);
    CommandScope scope(this);
    const bool stopped = m_api->stopRecord();
    if (!self || !isCurrent(generation))
        return;
    if (!stopped && m_api->errorCode() != VideoApi::ServerError)
        return;
    if (!wait(200) || !isCurrent(generation) || !m_liveOn)
        return;
    const bool started = m_api->startRecord();
    if (!self)
        return;
    if (!isCurrent(generation)) {
        if (started)
            m_api->stopRecord();
        return;
    }
    if (!started)
        return;
    m_recordSeconds = 0;
    m_toolBar->showRecordingPage();
    m_recording = true;
    m_paused = false;
    m_recordTimer.start();
}

void GroupingView::endRecording()
{
    m_recording = false;
    m_recordTimer.stop();
    m_toolBar->showStartRecordPage();
    m_paused = false;
}

void GroupingView::stopRecord()
{
    if (!m_recording || m_busy)
        return;
    QPointer<GroupingView> self(this);
    {
        CommandScope scope(this);
        m_api->stopRecord();
    }
    if (self && m_recording)
        endRecording();
}

void GroupingView::pauseRecord()
{
    if (!m_recording || m_busy)
        return;
    const bool wasPaused = m_paused;
    m_paused = !wasPaused;
    if (wasPaused)
        m_recordTimer.start();
    else
        m_recordTimer.stop();
    CommandScope scope(this);
    if (wasPaused)
        m_api->continueRecord();
    else
        m_api->pauseRecord();
}

void GroupingView::updateLabelRecordTime()
{
    m_toolBar->setRecordTime(++m_recordSeconds);
}

void GroupingView::leave()
{
    ++m_generation;
    m_toolBar->close();
    emit closeView();
    m_large->stop();
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->stop();
    if (!m_liveOn && !m_liveAsked)
        return;
    m_liveAsked = false;
    if (m_busy) {
        VideoApi api;
        api.stopLive();
    } else {
        CommandScope scope(this);
        m_api->stopLive();
    }
}

bool GroupingView::stop()
{
    QPointer<GroupingView> self(this);
    if (m_recording) {
        const int answer = MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Information"), tr("End of recording reminder"), Qt::AlignCenter,
            tr("You are in recording now. Please end recording first"), Qt::AlignHCenter | Qt::AlignTop, tr("Cancel"),
            tr("Stop Recording"), MessageBoxCustom::PrimaryCancel);
        if (!self || answer != MessageBoxCustom::ResultCancel)
            return false;
        if (m_recording) {
            if (m_busy) {
                VideoApi api;
                api.stopRecord();
                if (!self)
                    return false;
                endRecording();
            } else {
                stopRecord();
            }
        }
        if (!self || !wait(300))
            return false;
    }
    if (isFullScreen()) {
        showNormal();
        m_playerList->show();
        m_large->setFullScreenIcon(false);
    }
    leave();
    return true;
}

void GroupingView::onClose()
{
    if (m_recording)
        return;
    if (isFullScreen()) {
        showNormal();
        m_playerList->show();
        m_large->setFullScreenIcon(false);
    }
    leave();
}

void GroupingView::placeToolBar()
{
    const QSize screen = ScreenGeometry::primaryScreenGeometry().size();
    const int x = int(width() - (screen.width() * 0.049479166666666664 + 401));
    const int y = int(height() - (screen.height() * 0.06296296296296296 + 74));
    m_toolBar->setGeometry(QRect(mapToGlobal(QPoint(x, y)), QSize(401, 74)));
}

void GroupingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToolBar();
}

void GroupingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeToolBar();
}
