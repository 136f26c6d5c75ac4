#include "BoxWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

BoxWatcher::BoxWatcher(int holdMs)
    : m_holdMs(holdMs)
{
    connect(&m_poll, &QTimer::timeout, this, &BoxWatcher::poll);
    m_poll.start(20);
}

int BoxWatcher::count(const QString &title) const
{
    int n = 0;
    for (const Box &b : boxes)
        n += b.title == title;
    return n;
}

QString BoxWatcher::text(QWidget *box, const char *name)
{
    auto *label = box->findChild<QLabel *>(QLatin1String(name));
    return label && label->isVisible() ? label->text() : QString();
}

void BoxWatcher::poll()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QDialog *>(w);
        if (!box || !box->isVisible() || !w->inherits("MessageBoxCustom") || m_seen.contains(box))
            continue;
        m_seen << box;
        Box b;
        b.title = text(box, "label_title");
        b.subject = text(box, "label_subject");
        b.message = text(box, "label_info");
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("btn_cancel"));
        b.ok = ok && ok->isVisible() ? ok->text() : QString();
        b.cancel = cancel && cancel->isVisible() ? cancel->text() : QString();
        boxes << b;
        if (onOpen)
            onOpen(b, box);
        QPointer<QPushButton> press = cancel && cancel->isVisible() ? cancel : ok;
        QTimer::singleShot(m_holdMs, this, [press] {
            if (press)
                press->click();
        });
    }
}
