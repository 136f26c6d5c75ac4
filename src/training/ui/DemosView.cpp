#include "DemosView.h"

#include "MessageBoxCustom.h"
#include "ScreenGeometry.h"
#include "VLCGroupingPlayer.h"
#include "ViewRecordBtnWidget.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

class DemosView::CommandScope
{
public:
    explicit CommandScope(DemosView *view)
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
    QPointer<DemosView> m_view;
    bool m_wasBusy;
};

DemosView::DemosView(QWidget *parent)
    : QWidget(parent)
    , m_api(new VideoApi)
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
    m_recordTimer.setInterval(1000);
    connect(&m_recordTimer, &QTimer::timeout, this, [this] { m_toolBar->setRecordTime(++m_recordSeconds); });
    retranslateUI();
}

DemosView::~DemosView() = default;

void DemosView::retranslateUI()
{
    setWindowTitle(tr("Form"));
    m_toolBar->retranslateUI();
}

bool DemosView::wait(int ms)
{
    QPointer<DemosView> self(this);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !self.isNull();
}

void DemosView::showDeviceError()
{
    QString text = m_api->error();
    if (text.isEmpty())
        text = tr("Network error, please check network connection or IP Settings");
    m_tile->showMessage(text, false);
}

void DemosView::start()
{
    const int generation = ++m_generation;
    QPointer<DemosView> self(this);
    m_toolBar->showStartRecordPage();
    placeToolBar();
    m_toolBar->show();
    m_toolBar->raise();
    m_tile->showMessage(tr("Hard loading..."), true);
    if (VideoApi::deviceAddress().isEmpty()) {
        m_liveOn = false;
        m_tile->showMessage(tr("Network error, please check network connection or IP Settings"), false);
        return;
    }
    // A fresh client, so that an earlier failure's code does not read as this one's.
    if (!m_busy)
        m_api.reset(new VideoApi);
    CommandScope scope(this);
    // From here the device may be live for this page, whatever the page learns.
    m_liveAsked = true;
    // "FAILED" (live already runs) is no reason to stop; a time-out or transport error is.
    if (!m_api->startLive() && (!self || !isCurrent(generation) || m_api->errorCode() != VideoApi::ServerError)) {
        if (self && isCurrent(generation)) {
            m_liveAsked = false;
            m_liveOn = false;
            showDeviceError();
        }
        return;
    }
    if (!self || !isCurrent(generation))
        return;
    for (int step = 0; step < 2; ++step) {
        const bool ok = step == 0 ? m_api->setStartRtspLive(true) : m_api->setChannelTop(1);
        if (!self || !isCurrent(generation))
            return;
        if (!ok) {
            m_liveOn = false;
            showDeviceError();
            return;
        }
    }
    const QString url = m_api->getPlayLiveRtsp();
    m_liveOn = true;
    m_api->setRecorderEnable(1, 3);
    if (!self || !isCurrent(generation))
        return;
    m_tile->open(url, false);
    m_tile->play();
}

void DemosView::onStartRecord()
{
    if (!m_liveOn || m_busy || m_recording)
        return;
    const int generation = m_generation;
    QPointer<DemosView> self(this);
    CommandScope scope(this);
    // End whatever the device may still record; "FAILED" means nothing was running.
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
        // The page was left meanwhile: do not leave a recording behind.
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

void DemosView::onPauseRecord()
{
    if (!m_recording || m_paused || m_busy)
        return;
    m_paused = true;
    m_recordTimer.stop();
    CommandScope scope(this);
    m_api->pauseRecord();
}

void DemosView::onContinueRecord()
{
    if (!m_recording || !m_paused || m_busy)
        return;
    m_paused = false;
    m_recordTimer.start();
    CommandScope scope(this);
    m_api->continueRecord();
}

void DemosView::endRecording()
{
    m_recordTimer.stop();
    m_recording = false;
    m_paused = false;
    m_toolBar->showStartRecordPage();
}

void DemosView::onStopRecord()
{
    if (!m_recording || m_busy)
        return;
    QPointer<DemosView> self(this);
    {
        CommandScope scope(this);
        m_api->stopRecord();
    }
    if (self && m_recording)
        endRecording();
}

void DemosView::leave()
{
    ++m_generation;
    emit closeView();
    m_tile->stop();
    m_toolBar->close();
    if (!m_liveOn && !m_liveAsked)
        return;
    m_liveAsked = false;
    if (m_busy) {
        // The page's client still waits for an earlier command.
        VideoApi api;
        api.stopLive();
    } else {
        CommandScope scope(this);
        m_api->stopLive();
    }
}

bool DemosView::stop()
{
    QPointer<DemosView> self(this);
    if (m_recording) {
        const int answer = MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Information"), tr("End of recording reminder"), Qt::AlignCenter,
            tr("You are in recording now. Please end recording first"), Qt::AlignHCenter | Qt::AlignTop, tr("Cancel"),
            tr("Stop Recording"), MessageBoxCustom::PrimaryCancel);
        if (!self)
            return false;
        if (answer != MessageBoxCustom::ResultCancel)
            return false;
        if (m_recording) {
            if (m_busy) {
                VideoApi api;
                api.stopRecord();
                if (!self)
                    return false;
                endRecording();
            } else {
                onStopRecord();
            }
        }
        if (!self || !wait(300))
            return false;
    }
    leave();
    return true;
}

void DemosView::onQuitTraining()
{
    if (m_recording)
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
