#pragma once

#include <QList>
#include <QWidget>

class DeviceCommandLine;
class FileListBar;
class GroupingEmptyWidget;
class QTimer;
class RecordControl;
class VideoApi;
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

    bool isLiveOn() const;
    bool isRecording() const;
    bool isPaused() const;
    int recordSeconds() const;
    VLCGroupingPlayer *teacherTile() const { return m_large; }
    // 0, 1, 2: the tiles A, B, C of the column.
    VLCGroupingPlayer *studentTile(int index) const;
    QList<GroupingEmptyWidget *> placeholders() const { return m_placeholders; }
    QWidget *playerList() const { return m_playerList; }
    FileListBar *scrollArea() const { return m_scrollArea; }
    ViewRecordBtnWidget *toolBar() const { return m_toolBar; }
    QTimer *recordTimer();
    // The device commands of the open page; null while the page is closed.
    DeviceCommandLine *commandLine() const;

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
    void onLiveStarted(DeviceCommandLine *line);
    void showOnAllTiles(const QString &text, bool autoHide);
    void leave();
    void placeToolBar();
    void raiseWindows();
    // Puts a channel on top of the composed picture; the large tile shows it once the
    // device was told. A newer choice takes the place of one not yet sent.
    void putOnTop(int channel);
    void setTopChannel(int channel);
    void normalLayout();

    VLCGroupingPlayer *m_large = nullptr;
    QWidget *m_playerList = nullptr;
    FileListBar *m_scrollArea = nullptr;
    QWidget *m_scrollWidget = nullptr;
    VLCGroupingPlayer *m_tiles[3] = {};
    QList<GroupingEmptyWidget *> m_placeholders;
    ViewRecordBtnWidget *m_toolBar = nullptr;
    RecordControl *m_control = nullptr;
};
