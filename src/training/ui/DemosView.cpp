#include "DemosView.h"

#include "DeviceCommandLine.h"
#include "MessageBoxCustom.h"
#include "RecordControl.h"
#include "ScreenGeometry.h"
#include "VLCGroupingPlayer.h"
#include "VideoApi.h"
#include "ViewRecordBtnWidget.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

DemosView::DemosView(QWidget *parent)
    : QWidget(parent)
    , m_control(new RecordControl(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DemosView"));
    resize(960, 540);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tile = new VLCGroupingPlayer(this);
    m_tile->setObjectName(QStringLiteral("widgetVideo"));
    layout->addWidget(m_tile);
    // The tool bar is a window of its own over the page; the page places it.
    m_toolBar = new ViewRecordBtnWidget(this);
    m_toolBar->setObjectName(QStringLiteral("widget"));
    m_toolBar->hide();

    connect(m_toolBar, &ViewRecordBtnWidget::startRecord, this, &DemosView::onStartRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::stopRecord, this, &DemosView::onStopRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::pauseRecord, this, &DemosView::onPauseRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::continueRecord, this, &DemosView::onContinueRecord);
    connect(m_toolBar, &ViewRecordBtnWidget::quitTraining, this, &DemosView::onQuitTraining);
    connect(m_control, &RecordControl::secondsChanged, m_toolBar, &ViewRecordBtnWidget::setRecordTime);
    connect(m_control, &RecordControl::recordingStarted, m_toolBar, &ViewRecordBtnWidget::showRecordingPage);
    connect(m_control, &RecordControl::recordingStopped, m_toolBar, &ViewRecordBtnWidget::showStartRecordPage);
    connect(m_control, &RecordControl::pausedChanged, m_toolBar, &ViewRecordBtnWidget::setPaused);
    connect(m_control, &RecordControl::deviceTimedOut, m_tile,
            [this](const QString &text) { m_tile->showMessage(text, true); });
    retranslateUI();
}

DemosView::~DemosView() = default;

void DemosView::retranslateUI()
{
    m_toolBar->retranslateUI();
}

bool DemosView::isLiveOn() const
{
    return m_control->isLiveOn();
}

bool DemosView::isRecording() const
{
    return m_control->isRecording();
}

bool DemosView::isPaused() const
{
    return m_control->isPaused();
}

qint64 DemosView::recordSeconds() const
{
    return m_control->recordSeconds();
}

QTimer *DemosView::recordTimer()
{
    return m_control->clock();
}

DeviceCommandLine *DemosView::commandLine() const
{
    return m_control->line();
}

void DemosView::start()
{
    m_toolBar->showStartRecordPage();
    placeToolBar();
    m_toolBar->show();
    m_toolBar->raise();
    m_tile->showMessage(tr("Hard loading..."), true);
    // A line of its own for this opening: what an earlier one still waits for never answers here.
    DeviceCommandLine *line = m_control->begin();
    if (VideoApi::deviceAddress().isEmpty()) {
        m_tile->showMessage(VideoApi::networkErrorText(), false);
        return;
    }
    // From here the device may be live for this page, whatever the page learns.
    m_control->setLiveAsked(true);
    DeviceCommandLine::Follow live;
    live.answered = [this, line](bool ok, VideoApi &api) { onLiveStarted(line, ok, api); };
    live.timedOut = [this](VideoApi &api) { failStart(api); };
    // Never answered: the page stays dark and sends nothing more.
    live.unanswered = [this] { m_control->setLiveAsked(false); };
    line->follow([](VideoApi &api) { return api.startLive(); }, live);
}

void DemosView::onLiveStarted(DeviceCommandLine *line, bool ok, VideoApi &api)
{
    // "FAILED" (live runs already) is no reason to stop; a transport error is.
    if (!ok && api.errorCode() != VideoApi::ServerError) {
        m_control->setLiveAsked(false);
        failStart(api);
        return;
    }
    startStep(line, [](VideoApi &api) { return api.setStartRtspLive(true); },
              [this, line](VideoApi &) {
                  startStep(line, [](VideoApi &api) { return api.setChannelTop(1); },
                            [this, line](VideoApi &api) {
                                const QString url = api.getPlayLiveRtsp();
                                m_control->setLiveOn(true);
                                line->addNext([](VideoApi &api) { return api.setRecorderEnable(1, 3); },
                                              [this, url](bool, VideoApi &) {
                                                  m_tile->open(url, false);
                                                  m_tile->play();
                                              });
                            });
              });
}

void DemosView::startStep(DeviceCommandLine *line, std::function<bool(VideoApi &)> command,
                          std::function<void(VideoApi &)> next)
{
    DeviceCommandLine::Follow step;
    step.answered = [this, next](bool ok, VideoApi &api) {
        if (ok)
            next(api);
        else
            failStart(api);
    };
    step.timedOut = [this](VideoApi &api) { failStart(api); };
    line->followNext(std::move(command), step);
}

void DemosView::failStart(VideoApi &api)
{
    m_control->setLiveOn(false);
    m_tile->showMessage(api.errorText(), false);
}

void DemosView::onStartRecord()
{
    m_control->startRecording();
}

void DemosView::onPauseRecord()
{
    m_control->pauseRecording();
}

void DemosView::onContinueRecord()
{
    m_control->continueRecording();
}

void DemosView::onStopRecord()
{
    m_control->stopRecording();
}

void DemosView::leave()
{
    emit closeView();
    m_tile->stop();
    m_toolBar->close();
    // A recording still running is stopped first, then live mode ends.
    m_control->end();
}

bool DemosView::stop()
{
    if (isRecording()) {
        QPointer<DemosView> self(this);
        const int answer = MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Information"), tr("End of recording reminder"), Qt::AlignCenter,
            tr("You are in recording now. Please end recording first"), Qt::AlignHCenter | Qt::AlignTop, tr("Cancel"),
            tr("Stop Recording"), MessageBoxCustom::PrimaryCancel);
        if (!self || answer != MessageBoxCustom::ResultCancel)
            return false;
    }
    leave();
    return true;
}

void DemosView::onQuitTraining()
{
    if (isRecording())
        return;
    leave();
}

void DemosView::placeToolBar()
{
    const QSize screen = ScreenGeometry::primaryScreenGeometry().size();
    const int x = int(width() - (screen.width() * 0.049479166666666664 + 401));
    const int y = int(height() - (screen.height() * 0.06296296296296296 + 74));
    m_toolBar->setGeometry(QRect(mapToGlobal(QPoint(x, y)), QSize(401, 74)));
}

void DemosView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tile->setGeometry(rect());
    placeToolBar();
}

void DemosView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeToolBar();
}

void DemosView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_toolBar->isHidden())
        m_toolBar->show();
    QWidget::mousePressEvent(event);
}
