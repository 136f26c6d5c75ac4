#pragma once

class BoardScene;
struct SceneState;

// Fills a page record from a live page (GUI thread, or a thread that holds the page still).
void collectSceneState(BoardScene *scene, SceneState *state);
