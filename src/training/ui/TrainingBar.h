#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DemosView;
class GroupingView;
class TouchButton;
class TrainingWidget;

// The floating bar of the training feature: one button per training page. It owns the
// full-screen stack of the pages and the VLC instance the pages' players share, and it
// sends the device's channel display names each time it is shown.
class TrainingBar : public QWidget
{
    Q_OBJECT
public:
    enum PageIndex {
        DemosPage = 0,
        DemosReviewPage = 1,
        GroupingPage = 2,
        GroupingReviewPage = 3,
        VideoFilePage = 4,
        EmptyPage = 5
    };

    // A page of the stack that the bar knows only through these calls. The page widget
    // has a signal closeView(); beforeShow may be empty.
    struct Page
    {
        QWidget *widget = nullptr;
        std::function<void()> beforeShow;
        std::function<void()> open;
        std::function<bool()> stop;
        std::function<void()> retranslate;
    };
    using PageFactory = std::function<Page(QWidget *stack)>;
    // Makes the review and video-file pages (indexes 1, 3 and 4) of bars built afterwards
    // in place of the program's own pages (tests give stand-ins).
    static void setPageFactory(int index, PageFactory factory);

    explicit TrainingBar(QWidget *parent = nullptr);
    ~TrainingBar() override;

    void updateToolButtons();
    void showBar();
    void closeBar();
    void retranslateUI();

    // Set by showBar; cleared by the start bar before it hides the bar, by a page being
    // opened and when the open page closes.
    bool barVisible = false;
    bool &barShown = barVisible;

    bool isPageOpen() const { return m_pageOpen; }
    int openIndex() const { return m_openIndex; }
    int pressedIndex() const { return m_pressedIndex; }
    bool hasFiveButtons() const { return m_fiveButtons; }
    TrainingWidget *trainingWidget() const { return m_stack; }
    DemosView *demosView() const { return m_demos; }
    GroupingView *groupingView() const { return m_grouping; }
    QWidget *page(int index) const;
    TouchButton *button(int index) const;

signals:
    void closeView();

public slots:
    void switchToDemosView();
    void switchToDemosReview();
    void switchToGroupingView();
    void switchToGroupingReview();
    void switchToVideoFile();
    void onCloseView();
    // The open page stops as by its Quit (it may ask first); the stack closes with it.
    void quitOpenPage();
    void pressDemonTeach();
    void pressTeachBackSee();
    void pressGroupField();
    void pressFieldBackSee();
    void pressVideoFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A button's 50 px picture at its top and its text line at its bottom, over the picture's
    // empty lower edge: both fit the 60 px button.
    static void paintButton(TouchButton *button);
    Page makePage(int index);
    bool stopAllViews(int index);
    void switchToPage(int index);
    void pressButton(int index);
    void pushChannelNames();

    TouchButton *m_buttons[5] = {};
    TrainingWidget *m_stack = nullptr;
    DemosView *m_demos = nullptr;
    GroupingView *m_grouping = nullptr;
    Page m_pages[5];
    bool m_pageOpen = false;
    int m_openIndex = -1;
    int m_pressedIndex = -1;
    bool m_fiveButtons = true;
    bool m_stopping = false;
    bool m_pushing = false;
};
