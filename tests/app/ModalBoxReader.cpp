#include "ModalBoxReader.h"

#include "Screenshots.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest>

ModalBoxReader::ModalBoxReader(const QString &screenshot)
    : m_screenshot(screenshot)
{
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        m_poll.stop();
        // Painted before the picture is taken.
        QTest::qWait(100);
        auto *ok = box->findChild<QAbstractButton *>(QStringLiteral("btn_ok"));
        auto text = [box](const char *name) {
            const auto *label = box->findChild<QLabel *>(QLatin1String(name));
            return label ? label->text().remove(QLatin1Char('\n')) : QString();
        };
        m_texts =
            QStringList{text("label_title"), text("label_subject"), text("label_info"), ok ? ok->text() : QString()};
        if (!m_screenshot.isEmpty())
            keepScreenshot(box, m_screenshot);
        if (ok)
            ok->click();
        else
            box->close();
    });
    m_poll.start();
}

bool ModalBoxReader::wait(int timeoutMs)
{
    return waitUntil([this] { return !m_texts.isEmpty(); }, timeoutMs);
}
