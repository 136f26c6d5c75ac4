#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Keeps a floating window of a page (a tool bar, a button over a video, a dialog) above the
// page's window. The floating window is a transient window of that window, which a window
// manager keeps above it; a bare X server keeps nothing above, so it is raised again whenever
// the page's window is shown or raised (by the program or by another client).
// Mapped before the page's window, it is mapped again after it (a window manager takes the
// transient parent of a window from a window it already manages).
// The floating windows raised at one turn of the event loop are raised together, the lowest
// first, so that they keep their order among themselves (a play window stays above the bar of
// the page it was opened from).
class PageWindowFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the window of page, or of floating's parent widget when page is null; a child of
    // floating.
    explicit PageWindowFollower(QWidget *floating, QWidget *page = nullptr);

    // Ties the floating window to its page's window now (it is also done before each mapping).
    void attach();
    QWidget *pageWindow() const { return m_pageWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *page() const;
    bool pageMapped() const;
    void raiseFloating();
    void remapFloating();
    static void raiseWaiting();

    QWidget *m_floating;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_pageWindow;
    QPointer<QWindow> m_pageHandle;
    bool m_mappedBeforePage = false;
};
