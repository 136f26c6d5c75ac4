// board-demo: one full-screen board page to draw on with fingers or the mouse.
// Keys: P pen, E eraser, H hand, T ten-point input on/off, B next background, Escape quit.
#include "AppResources.h"
#include "BoardScene.h"
#include "ScreenGeometry.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QScreen>

namespace {

class DemoView : public QGraphicsView
{
public:
    explicit DemoView(BoardScene *page)
        : QGraphicsView(page)
        , m_page(page)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTransformationAnchor(QGraphicsView::NoAnchor);
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        page->setActiveView(this);
        page->setBoardView(this);
        page->setMultiPenView(this);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_P:
            m_page->setTool(BaseScene::PenTool);
            break;
        case Qt::Key_E:
            m_page->setTool(BaseScene::EraserTool);
            break;
        case Qt::Key_H:
            m_page->setTool(BaseScene::HandTool);
            break;
        case Qt::Key_T: {
            const bool multi = m_page->inputMode() == BoardScene::NormalInput;
            m_page->setInputMode(multi ? BoardScene::MultiTouchInput : BoardScene::NormalInput);
            m_page->setMultiPenMode(multi ? BoardScene::TenPointTouch : BoardScene::SingleBoard);
            break;
        }
        case Qt::Key_B:
            m_page->setBackgroundStyle(static_cast<BaseScene::BGStyle>((m_page->backgroundStyle() + 1) % 6));
            break;
        case Qt::Key_Escape:
            close();
            break;
        default:
            QGraphicsView::keyPressEvent(event);
        }
    }

private:
    BoardScene *m_page;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppResources::initResources();
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    BoardScene page;
    page.setSceneRect(0, 0, screen.width() * 3, screen.height() * 3);
    page.setBackgroundColor(QColor(0x1E, 0x3A, 0x2F));
    page.setToolPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    DemoView view(&page);
    view.setWindowTitle(QStringLiteral("board-demo"));
    view.showFullScreen();
    return app.exec();
}
