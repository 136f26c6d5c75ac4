#pragma once

#include "MessageBoxCustom.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers the program's message boxes while it lives: notes "subject|message" of each
// box (as written, without the line breaks the box wraps them with) and presses its OK
// button (or its cancel button when told to).
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(bool pressCancel = false)
        : m_pressCancel(pressCancel)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<MessageBoxCustom *>(w);
                if (!box || !box->isVisible())
                    continue;
                auto *subject = box->findChild<QLabel *>(QStringLiteral("label_subject"));
                auto *info = box->findChild<QLabel *>(QStringLiteral("label_info"));
                const QString text =
                    (subject ? subject->text() : QString()) + QLatin1Char('|') + (info ? info->text() : QString());
                boxes << QString(text).remove(QLatin1Char('\n'));
                auto *button = box->findChild<QPushButton *>(m_pressCancel ? QStringLiteral("btn_cancel")
                                                                           : QStringLiteral("btn_ok"));
                if (button)
                    button->click();
            }
        });
        m_timer.start(30);
    }

    QStringList boxes;

private:
    QTimer m_timer;
    bool m_pressCancel;
};
