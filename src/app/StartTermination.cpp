#include "StartTermination.h"

#include "Logger.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

StartTermination::StartTermination(QObject *parent)
    : QObject(parent)
{
    connect(&m_signals, &TerminationSignals::terminationRequested, this, &StartTermination::onSignal);
}

StartTermination::~StartTermination()
{
    qApp->removeEventFilter(this);
}

void StartTermination::setQuitSequence(const std::function<void()> &quit)
{
    m_quit = quit;
    qApp->removeEventFilter(this);
    if (m_signal && m_quit)
        m_quit();
}

void StartTermination::onSignal(int signalNumber)
{
    if (m_signal)
        return;
    m_signal = signalNumber;
    Logger::s_add(QStringLiteral("signal %1 received, quitting").arg(signalNumber));
    if (m_quit) {
        m_quit();
        return;
    }
    // Boxes shown from now on until the quit sequence is known are closed as they come.
    qApp->installEventFilter(this);
    closeBoxes();
}

void StartTermination::closeBoxes()
{
    // Each box runs an event loop of its own: closed once this call has returned, innermost
    // first, then the one below it.
    QTimer::singleShot(0, this, [this] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        box->close();
        QWidget *below = QApplication::activeModalWidget();
        if (below && below != box)
            closeBoxes();
    });
}

bool StartTermination::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isModal())
            closeBoxes();
    }
    return QObject::eventFilter(watched, event);
}
