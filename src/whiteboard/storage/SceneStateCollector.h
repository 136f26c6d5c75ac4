#pragma once

class BoardPageSource;
struct SceneState;

// Fills a page record from a live page (GUI thread, or a thread that holds the page still).
void collectSceneState(BoardPageSource *page, SceneState *state);
