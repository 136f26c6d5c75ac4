#include "MultiPenWidget.h"

#include "BoardScene.h"
#include "MultiPenView.h"
#include "ScreenGeometry.h"
#include "TouchButton.h"

#include "ui_MultiPenWidget.h"

MultiPenWidget::MultiPenWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MultiPenWidget)
{
    ui->setupUi(this);
    m_closeButton = new TouchButton(this);
    m_closeButton->setObjectName(QStringLiteral("toolButtonClose"));
    m_closeButton->setFixedSize(50, 50);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/resources/images/multi_pen/btn_close.png")));
    m_closeButton->setIconSize(QSize(50, 50));
    // A finger tap that ends on the button gives clicked() too: one close per tap.
    connect(m_closeButton, &QToolButton::clicked, this, &MultiPenWidget::onCloseButton);
    resize(ScreenGeometry::primaryScreenGeometry().size());
}

MultiPenWidget::~MultiPenWidget()
{
    delete ui;
}

void MultiPenWidget::show()
{
    QWidget::show();
}

void MultiPenWidget::setMultiPenScenes(BoardScene *s)
{
    ui->stackedWidget->setCurrentWidget(ui->Touch10PaintPage);
    BoardScene *previous = ui->view10Point->multiPenScene();
    ui->view10Point->setMultiPenScene(s);
    // A page left without the close button (the board shown by another road) is kept too.
    if (previous && previous != s)
        previous->saveAndRelease();
}

void MultiPenWidget::saveBoardPages()
{
    if (BoardScene *s = ui->view10Point->multiPenScene())
        s->saveBoardPage(false);
}

void MultiPenWidget::retranslateUI()
{
}

void MultiPenWidget::onCloseButton()
{
    // The page is not in the board's page list: what was drawn is saved here or lost. The
    // page itself goes once its save has ended.
    if (BoardScene *s = ui->view10Point->multiPenScene()) {
        ui->view10Point->setMultiPenScene(nullptr);
        s->saveAndRelease();
    }
    emit closeButtonClicked();
}

void MultiPenWidget::showEvent(QShowEvent *event)
{
    m_closeButton->show();
    m_closeButton->raise();
    const QRect r = rect();
    m_closeButton->move(r.right() - m_closeButton->width() - 10, r.bottom() - m_closeButton->height() - 10);
    ui->view10Point->show();
    QWidget::showEvent(event);
}
