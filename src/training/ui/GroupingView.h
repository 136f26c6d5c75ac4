#pragma once

#include "VideoApi.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class FileListBar;
class GroupingEmptyWidget;
class VLCGroupingPlayer;
class ViewRecordBtnWidget;

// The group practice page: the composed live picture in a large tile and, in a column
// beside it, the teacher's and two student groups' channels. Selecting a small tile puts
// its channel on top of the composed picture; the tool bar records all three channels.
class GroupingView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTileWidth = 554;
    static constexpr int kTileHeight = 316;

    explicit GroupingView(QWidget *parent = nullptr);
    ~GroupingView() override;

    void start();
    bool stop();
    void retranslateUI();
    QString channelTitle(int channel) const;

    bool isLiveOn() const { return m_liveOn; }
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    int recordSeconds() const { return m_recordSeconds; }
    VLCGroupingPlayer *teacherTile() const { return m_large; }
    // 0, 1, 2: the tiles A, B, C of the column.
    VLCGroupingPlayer *studentTile(int index) const;
    QList<GroupingEmptyWidget *> placeholders() const { return m_placeholders; }
    QWidget *playerList() const { return m_playerList; }
    FileListBar *scrollArea() const { return m_scrollArea; }
    ViewRecordBtnWidget *toolBar() const { return m_toolBar; }
    QTimer *recordTimer() { return &m_recordTimer; }

signals:
    void closeView();

public slots:
    void startRecord();
    void stopRecord();
    void pauseRecord();
    void onClose();
    void onFullScreen(VLCGroupingPlayer *source);
    void onSelected(VLCGroupingPlayer *source);
    void updateLabelRecordTime();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class CommandScope;
    bool isCurrent(int generation) const { return generation == m_generation; }
    bool wait(int ms);
    void showOnAllTiles(const QString &text, bool autoHide);
    void endRecording();
    void leave();
    void placeToolBar();
    void raiseWindows();
    void setTopChannel(int channel);

    VLCGroupingPlayer *m_large = nullptr;
    QWidget *m_playerList = nullptr;
    FileListBar *m_scrollArea = nullptr;
    QWidget *m_scrollWidget = nullptr;
    VLCGroupingPlayer *m_tiles[3] = {};
    QList<GroupingEmptyWidget *> m_placeholders;
    ViewRecordBtnWidget *m_toolBar = nullptr;
    std::unique_ptr<VideoApi> m_api;
    bool m_recording = false;
    bool m_paused = false;
    bool m_liveOn = false;
    bool m_busy = false;
    // A live start was sent and not yet undone: leaving sends stopLive.
    bool m_liveAsked = false;
    int m_recordSeconds = 0;
    int m_generation = 0;
    QTimer m_recordTimer;
};
