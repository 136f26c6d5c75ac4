#pragma once

#include <QElapsedTimer>
#include <QWidget>

class PageWindowFollower;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

// The floating tool bar of the training pages: five alternative button rows (start,
// recording, copy, copy confirmation, quit) and the running time of a device recording.
// The owning page picks the row, places, shows and hides the bar.
class ViewRecordBtnWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ViewRecordBtnWidget(QWidget *parent = nullptr);
    ~ViewRecordBtnWidget() override;

    void showStartRecordPage();
    void showRecordingPage();
    void showCopyPage();
    void showSureCopyPage();
    void showQuitPage();
    void setRecordTime(qint64 seconds);
    // The pause button as the recording is: offering continue while paused.
    void setPaused(bool paused);
    void retranslateUI();

    qint64 recordSeconds() const { return m_recordSeconds; }
    bool isPaused() const { return m_paused; }
    int currentPage() const;
    QString recordTimeText() const;
    // "hh:mm:ss" with unbounded hours.
    static QString formatRecordTime(qint64 seconds);

    // Shown, the bar stands above its page's window, also when that window is shown or raised
    // later. Shown while that window is hidden, the bar is mapped once the events of the
    // moment have run (after the window, when the page shows it meanwhile).
    void setVisible(bool visible) override;

signals:
    void startRecord();
    void stopRecord();
    void pauseRecord();
    void continueRecord();
    void quitTraining();
    void copyFile();
    void sureCopy();
    void cancelCopy();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *addPage(const char *pageName, const char *boxName, int spacerWidth);
    QToolButton *addButton(QWidget *box, const char *name, const char *icon);
    // A second tap within the double-click interval of the first is the same command.
    bool acceptTap();
    void onPauseClicked();
    void setPauseButton(bool offerContinue);
    void setPage(int index);
    // Without a compositor a see-through window is drawn opaque: the window keeps only
    // the shown page's box.
    void updateMask();
    void fitRecordingRow();

    QStackedWidget *m_stack = nullptr;
    QWidget *m_boxes[5] = {};
    QLabel *m_labelRecordTime = nullptr;
    QToolButton *m_startRecord = nullptr;
    QToolButton *m_quitRecord = nullptr;
    QToolButton *m_pauseRecord = nullptr;
    QToolButton *m_stopRecord = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_quitTraining = nullptr;
    QToolButton *m_sureCopy = nullptr;
    QToolButton *m_cancelCopy = nullptr;
    QToolButton *m_quit = nullptr;
    qint64 m_recordSeconds = 0;
    bool m_paused = false;
    QElapsedTimer m_lastTap;
    // Keeps the bar above its page's window (mapped after it: see setVisible).
    PageWindowFollower *m_follower = nullptr;
    // Shown while the page's window was hidden: to be mapped when the events of the moment
    // have run.
    bool m_showWithPage = false;
};
