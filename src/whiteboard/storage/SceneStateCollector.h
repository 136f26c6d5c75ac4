#pragma once

#include <functional>

class BoardPageSource;
class QGraphicsItem;
struct SceneState;

// Fills a page record from a live page (GUI thread, or a thread that holds the page still).
// With take, only the items on the page itself (not inside another) for which it answers true
// are recorded, with what they hold.
void collectSceneState(BoardPageSource *page, SceneState *state,
                       const std::function<bool(const QGraphicsItem *)> &take = {});
