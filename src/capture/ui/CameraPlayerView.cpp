#include "CameraPlayerView.h"

#include "CameraPlayerBtn.h"
#include "CameraPlayerScene.h"

CameraPlayerView::CameraPlayerView(QWidget *parent)
    : QGraphicsView(parent)
{
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(Qt::black);

    mScene = new CameraPlayerScene(this);
    setScene(mScene);

    mButtons = new CameraPlayerBtn(this);
    connect(mButtons, &CameraPlayerBtn::onQuitClicked, this, &CameraPlayerView::close);
    connect(mButtons, &CameraPlayerBtn::onRotateClicked, mScene, &CameraPlayerScene::rotate);
    connect(mButtons, &CameraPlayerBtn::onResetClicked, this, [this] { mScene->reset(mButtons->mResetToNatural); });
    connect(mScene, &CameraPlayerScene::resetPos, this, [this] {
        mButtons->mResetToNatural = !mButtons->mResetToNatural;
        mButtons->updateResetIcon();
    });
    connect(mScene, &CameraPlayerScene::touchChange, this, [this] {
        mButtons->mResetToNatural = false;
        mButtons->updateResetIcon();
    });
}

void CameraPlayerView::play()
{
    mScene->play();
}

void CameraPlayerView::stop()
{
    mScene->stop();
}
