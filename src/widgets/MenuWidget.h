#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QMenu>

class QVBoxLayout;

// Large-type pop-up menu for the touch screen: entries are big tool buttons stacked
// vertically, each connected by name to a slot of the caller. Deletes itself on close.
class MenuWidget : public QMenu
{
    Q_OBJECT
public:
    explicit MenuWidget(QWidget *parent = nullptr);

    // member is a SLOT() string such as "1onSettings()"; the key sequence is not applied.
    void addItem(const QIcon &icon, const QString &text, const QObject *receiver, const char *member,
                 const QKeySequence &shortcut = QKeySequence());

protected:
    bool event(QEvent *e) override;

private:
    QVBoxLayout *m_layout = nullptr;
};
