#include "GroupingView.h"

#include "DeviceCommandLine.h"
#include "FileListBar.h"
#include "GroupingEmptyWidget.h"
#include "MessageBoxCustom.h"
#include "RecordControl.h"
#include "ScreenGeometry.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "VideoApi.h"
#include "ViewRecordBtnWidget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

GroupingView::GroupingView(QWidget *parent)
    : QWidget(parent)
    , m_control(new RecordControl(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupingView"));
    resize(966, 540);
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
    connect(m_control, &RecordControl::secondsChanged, this, &GroupingView::updateLabelRecordTime);
    connect(m_control, &RecordControl::recordingStarted, m_toolBar, &ViewRecordBtnWidget::showRecordingPage);
    connect(m_control, &RecordControl::recordingStopped, m_toolBar, &ViewRecordBtnWidget::showStartRecordPage);
    connect(m_control, &RecordControl::pausedChanged, m_toolBar, &ViewRecordBtnWidget::setPaused);
    connect(m_control, &RecordControl::deviceTimedOut, m_large,
            [this](const QString &text) { m_large->showMessage(text, true); });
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

bool GroupingView::isLiveOn() const
{
    return m_control->isLiveOn();
}

bool GroupingView::isRecording() const
{
    return m_control->isRecording();
}

bool GroupingView::isPaused() const
{
    return m_control->isPaused();
}

int GroupingView::recordSeconds() const
{
    return int(m_control->recordSeconds());
}

QTimer *GroupingView::recordTimer()
{
    return m_control->clock();
}

DeviceCommandLine *GroupingView::commandLine() const
{
    return m_control->line();
}

void GroupingView::showOnAllTiles(const QString &text, bool autoHide)
{
    m_large->showMessage(text, autoHide);
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->showMessage(text, autoHide);
}

void GroupingView::start()
{
    m_toolBar->showStartRecordPage();
    placeToolBar();
    m_toolBar->show();
    m_toolBar->raise();
    m_large->setTitle(channelTitle(1));
    for (int i = 0; i < 3; ++i)
        m_tiles[i]->setTitle(channelTitle(i + 1));
    showOnAllTiles(tr("Hard loading..."), true);
    // A line of its own for this opening: what an earlier one still waits for never answers here.
    DeviceCommandLine *line = m_control->begin();
    if (VideoApi::deviceAddress().isEmpty()) {
        showOnAllTiles(VideoApi::networkErrorText(), false);
        return;
    }
    // From here the device may be live for this page, whatever the page learns.
    m_control->setLiveAsked(true);
    DeviceCommandLine::Follow live;
    live.answered = [this, line](bool ok, VideoApi &api) {
        // "FAILED" (live runs already) is no reason to stop; a transport error is.
        if (!ok && api.errorCode() != VideoApi::ServerError) {
            m_control->setLiveAsked(false);
            m_control->setLiveOn(false);
            showOnAllTiles(api.errorText(), false);
            return;
        }
        onLiveStarted(line);
    };
    // Told at once; a late answer still brings the page up.
    live.timedOut = [this](VideoApi &api) { showOnAllTiles(api.errorText(), false); };
    // Never answered: the page stays dark and sends nothing more.
    live.unanswered = [this] { m_control->setLiveAsked(false); };
    line->follow([](VideoApi &api) { return api.startLive(); }, live);
}

void GroupingView::onLiveStarted(DeviceCommandLine *line)
{
    line->addNext([](VideoApi &api) { return api.setStartRtspLive(true); });
    line->addNext([](VideoApi &api) { return api.setChannelTop(1); });
    line->addNext([](VideoApi &api) { return api.setRecorderEnable(7, 3); },
                  [this](bool, VideoApi &api) {
                      m_control->setLiveOn(true);
                      m_large->setChannel(1);
                      for (int i = 0; i < 3; ++i) {
                          m_tiles[i]->setChannel(i + 1);
                          m_tiles[i]->setSelected(i == 0);
                      }
                      m_large->open(api.getPlayLiveRtsp(), true);
                      m_tiles[0]->open(api.getPlayStream1(), true);
                      m_tiles[1]->open(api.getPlayStream2(), true);
                      m_tiles[2]->open(api.getPlayStream3(), true);
                      m_large->play();
                      for (VLCGroupingPlayer *tile : m_tiles)
                          tile->play();
                      raiseWindows();
                  });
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

void GroupingView::putOnTop(int channel)
{
    DeviceCommandLine *line = m_control->line();
    if (!line)
        return;
    // The large tile names the channel the device put on top, once it has answered.
    DeviceCommandLine::Follow follow;
    follow.answered = [this, channel](bool, VideoApi &) { setTopChannel(channel); };
    follow.timedOut = [this](VideoApi &api) { m_large->showMessage(api.errorText(), true); };
    line->follow([channel](VideoApi &api) { return api.setChannelTop(channel); }, follow, QStringLiteral("mainChn"));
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
    putOnTop(channel);
}

void GroupingView::onFullScreen(VLCGroupingPlayer *source)
{
    if (!source)
        return;
    const int top = m_large->channel();
    const int channel = source->channel();
    if (top == -1 || channel == -1)
        return;
    if (top != channel)
        putOnTop(channel);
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
    m_control->startRecording();
}

void GroupingView::stopRecord()
{
    m_control->stopRecording();
}

void GroupingView::pauseRecord()
{
    m_control->togglePause();
}

void GroupingView::updateLabelRecordTime()
{
    m_toolBar->setRecordTime(m_control->recordSeconds());
}

void GroupingView::normalLayout()
{
    if (!isFullScreen())
        return;
    showNormal();
    m_playerList->show();
    m_large->setFullScreenIcon(false);
}

void GroupingView::leave()
{
    m_toolBar->close();
    emit closeView();
    m_large->stop();
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->stop();
    // The next opening gives the channels again: a choice made before it is sent nowhere.
    m_large->setChannel(-1);
    for (VLCGroupingPlayer *tile : m_tiles)
        tile->setChannel(-1);
    // A recording still running is stopped first, then live mode ends.
    m_control->end();
}

bool GroupingView::stop()
{
    if (isRecording()) {
        QPointer<GroupingView> self(this);
        const int answer = MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Information"), tr("End of recording reminder"), Qt::AlignCenter,
            tr("You are in recording now. Please end recording first"), Qt::AlignHCenter | Qt::AlignTop, tr("Cancel"),
            tr("Stop Recording"), MessageBoxCustom::PrimaryCancel);
        if (!self || answer != MessageBoxCustom::ResultCancel)
            return false;
    }
    normalLayout();
    leave();
    return true;
}

void GroupingView::onClose()
{
    if (isRecording())
        return;
    normalLayout();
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
