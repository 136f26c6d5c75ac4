#pragma once

// One of the few cloud uploads that may wait or run at once. A save that uploads takes one
// before it waits for the storage; when none is free its upload waits its turn in a queue
// instead, and the queue's thread takes a slot as one is given back. A storage that answers
// slowly or not at all thus never makes saves pile up threads and memory.
class UploadSlot
{
public:
    static constexpr int kDefaultLimit = 4;

    UploadSlot();                    // takes a slot when one is free
    explicit UploadSlot(int waitMs); // waits up to waitMs for one to be given back
    ~UploadSlot();                   // gives it back
    UploadSlot(const UploadSlot &) = delete;
    UploadSlot &operator=(const UploadSlot &) = delete;

    bool isHeld() const { return m_held; }

    // How many may be held at once (at least one); tests make it small.
    static void setLimit(int limit);
    static int limit();
    static int held();

private:
    bool tryTake();

    bool m_held = false;
};
