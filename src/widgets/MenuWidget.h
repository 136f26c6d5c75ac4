#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QRect>

class QVBoxLayout;

// Large-type pop-up menu for the touch screen: entries are big tool buttons stacked
// vertically, each connected by name to a slot of the caller. Deletes itself on close. Wherever
// its caller puts it, it stays inside the screen.
class MenuWidget : public QMenu
{
    Q_OBJECT
public:
    explicit MenuWidget(QWidget *parent = nullptr);

    // member is a SLOT() string such as "1onSettings()"; the key sequence is not applied.
    void addItem(const QIcon &icon, const QString &text, const QObject *receiver, const char *member,
                 const QKeySequence &shortcut = QKeySequence());

    // The button the menu opens from, on the screen: a place that would reach off the screen
    // gives way to one below, above or beside it rather than over it (ScreenGeometry::placeOnScreen).
    void setAnchor(const QRect &anchor);

protected:
    bool event(QEvent *e) override;

private:
    void keepInsideScreen();

    QVBoxLayout *m_layout = nullptr;
    QRect m_anchor;
};
