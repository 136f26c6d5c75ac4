#include "ReviewGroupingRecord.h"

#include "RecordSelection.h"
#include "ScreenGeometry.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileListWidget.h"
#include "ViewRecordBtnWidget.h"

#include <QDate>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *const kChannelText = "channelText";
} // namespace

ReviewGroupingRecord::ReviewGroupingRecord(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    retranslateUI();
    mBackButton->setObjectName(QStringLiteral("toolButtonTrainingUI1"));
    for (QToolButton *b : {mTeacherButton, mGroup1Button, mGroup2Button, mGroup3Button})
        b->setObjectName(QStringLiteral("toolButtonTrainingUI3"));
    mGroup3Button->hide();
    mBackButton->hide();
    connect(mBackButton, &QToolButton::clicked, this, &ReviewGroupingRecord::onCloseView);
    for (QToolButton *b : {mTeacherButton, mGroup1Button, mGroup2Button, mGroup3Button})
        connect(b, &QToolButton::clicked, this, &ReviewGroupingRecord::onButtonClicked);
    connect(mList, &VideoFileListWidget::startPlayRecord, this, &ReviewGroupingRecord::onStartPlayRecord);
    connect(mPlayer, &VLCRecordPlayer::sig_fullScreen, this, &ReviewGroupingRecord::onFullScreen);
    connect(mPlayer, &VLCRecordPlayer::sig_nextVideo, mList, &VideoFileListWidget::onStartPlayNextRecord);
    mBtnWidget = new ViewRecordBtnWidget(this);
    connect(mBtnWidget, &ViewRecordBtnWidget::quitTraining, this, &ReviewGroupingRecord::onCloseView);
}

void ReviewGroupingRecord::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ReviewGroupingRecord"));
    resize(960, 540);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    top->setSpacing(0);
    mPlayer = new VLCRecordPlayer(this);
    mPlayer->setObjectName(QStringLiteral("widgetVideo"));
    mList = new VideoFileListWidget(this);
    mList->setObjectName(QStringLiteral("widgetList"));
    mList->setMinimumSize(320, 0);
    mList->setMaximumSize(320, 16777215);
    mList->setStyleSheet(QStringLiteral("background-color:#222222;"));
    top->addWidget(mPlayer);
    top->addWidget(mList);
    column->addLayout(top);

    mButtonRow = new QWidget(this);
    mButtonRow->setObjectName(QStringLiteral("widget"));
    mButtonRow->setMinimumSize(0, 80);
    mButtonRow->setMaximumSize(16777215, 80);
    auto *row = new QHBoxLayout(mButtonRow);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(20);
    row->setContentsMargins(20, 0, 20, 0);
    auto channel = [this, row](const char *name) {
        auto *b = new QToolButton(mButtonRow);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(100, 50);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->installEventFilter(this);
        row->addWidget(b);
        return b;
    };
    mTeacherButton = channel("toolButtonTeacher");
    mGroup1Button = channel("toolButtonStudentGroup1");
    mGroup2Button = channel("toolButtonStudentGroup2");
    mGroup3Button = channel("toolButtonStudentGroup3");
    mTeacherButton->setChecked(true);
    row->addSpacerItem(new QSpacerItem(399, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mBackButton = new QToolButton(mButtonRow);
    mBackButton->setObjectName(QStringLiteral("toolButtonBack"));
    mBackButton->setFixedSize(100, 50);
    mBackButton->setIcon(QIcon(QStringLiteral(":/resources/images/video/back.png")));
    mBackButton->setIconSize(QSize(30, 30));
    mBackButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(mBackButton);
    column->addWidget(mButtonRow);
}

bool ReviewGroupingRecord::stop()
{
    onCloseView();
    return true;
}

void ReviewGroupingRecord::showToolBar()
{
    mBtnWidget->showQuitPage();
    mBtnWidget->show();
}

void ReviewGroupingRecord::refresh()
{
    // A refresh started while this one waited for the device, or a closing, takes over; the
    // listing fills a record of its own, never the one shown.
    const int generation = ++mRefreshGeneration;
    QPointer<ReviewGroupingRecord> self(this);
    VideoApi api;
    RecordFilesInfo info;
    const bool ok = api.getRecordFilesByDate(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), info);
    if (!self || generation != mRefreshGeneration)
        return;
    // A failed listing keeps what it delivered before it failed.
    mRecordFilesInfo = info;
    if (!ok) {
        // A request that ended without an answer tells so too.
        mPlayer->showMessage(api.errorText());
        return;
    }
    const QString sysTime = api.getSysTime();
    if (!self || generation != mRefreshGeneration)
        return;
    mSysTime = sysTime;
    emit mTeacherButton->clicked(false);
    mList->setTitle(tr("Examine"), RecordSelection::dateText(mSysTime));
}

void ReviewGroupingRecord::retranslateUI()
{
    setChannelText(mTeacherButton, tr("教师"));
    setChannelText(mGroup1Button, tr("学生分组1"));
    setChannelText(mGroup2Button, tr("学生分组2"));
    setChannelText(mGroup3Button, tr("学生分组3"));
    mBackButton->setText(tr("退出"));
    if (mBtnWidget)
        mBtnWidget->retranslateUI();
}

void ReviewGroupingRecord::setChannelText(QToolButton *button, const QString &text)
{
    button->setProperty(kChannelText, text);
    fitChannelText(button);
}

void ReviewGroupingRecord::fitChannelText(QToolButton *button)
{
    const QString text = button->property(kChannelText).toString();
    QString shown = text;
    // The room inside the button's rounded edges.
    if (QFontMetrics(button->font()).horizontalAdvance(text) > button->width() - 12) {
        // Broken at the space nearest the middle.
        const int middle = text.size() / 2;
        int at = -1;
        for (int i = text.indexOf(QLatin1Char(' ')); i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1))
            if (at < 0 || qAbs(i - middle) < qAbs(at - middle))
                at = i;
        if (at > 0)
            shown = text.left(at) + QLatin1Char('\n') + text.mid(at + 1);
    }
    if (button->text() != shown)
        button->setText(shown);
}

bool ReviewGroupingRecord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        for (QToolButton *b : {mTeacherButton, mGroup1Button, mGroup2Button, mGroup3Button})
            if (b == watched)
                fitChannelText(b);
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewGroupingRecord::onButtonClicked()
{
    QObject *button = sender();
    if (!button)
        return;
    QString include, exclude, category;
    if (button == mTeacherButton) {
        include = QStringLiteral("teacher");
        exclude = QStringLiteral("teacher_full");
        category = QStringLiteral("teacher");
    } else if (button == mGroup1Button) {
        include = QStringLiteral("student1");
        exclude = QStringLiteral("student_full");
        category = QStringLiteral("student1");
    } else if (button == mGroup2Button) {
        include = QStringLiteral("student2");
        category = QStringLiteral("student2");
    } else if (button == mGroup3Button) {
        include = QStringLiteral("student3");
        category = QStringLiteral("student3");
    } else {
        return;
    }
    mFileItems = RecordSelection::select(mRecordFilesInfo, include, exclude, category, mSysTime);
    mList->fill(mFileItems);
}

void ReviewGroupingRecord::onStartPlayRecord(QString url, QString name)
{
    Q_UNUSED(name)
    mPlayer->stop();
    mPlayer->setUrl(url);
    mPlayer->play();
}

void ReviewGroupingRecord::onCloseView()
{
    ++mRefreshGeneration;
    emit closeView();
    mPlayer->stop();
    mBtnWidget->close();
}

void ReviewGroupingRecord::onFullScreen(bool b)
{
    if (b) {
        mButtonRow->hide();
        mList->hide();
        mBtnWidget->hide();
        showFullScreen();
    } else {
        showNormal();
        mButtonRow->show();
        mList->show();
        mBtnWidget->show();
    }
}

void ReviewGroupingRecord::resizeEvent(QResizeEvent *event)
{
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    const QPoint at(int(width() - (screen.width() * 0.049479166666666664 + 401)),
                    int(height() - (screen.height() * 0.06296296296296296 + 74)));
    mBtnWidget->setGeometry(QRect(mapToGlobal(at), QSize(401, 74)));
    QWidget::resizeEvent(event);
}
