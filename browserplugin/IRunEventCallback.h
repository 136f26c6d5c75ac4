#pragma once

// What the run window reports to its control: one (state, progress) pair per step.
class IRunEventCallback
{
public:
    virtual ~IRunEventCallback() = default;
    virtual void OnRunState(int nState, int nProgress) = 0;
};
