#pragma once

#include <cstddef>
#include <deque>

// An owning list of T pointers: destroying it deletes every element; an index out of range does nothing.
template<class T>
class Wub_Interface_Composite
{
public:
    Wub_Interface_Composite() = default;
    Wub_Interface_Composite(const Wub_Interface_Composite &) = delete;
    Wub_Interface_Composite &operator=(const Wub_Interface_Composite &) = delete;
    ~Wub_Interface_Composite() { RemoveAll(); }

    void Add(T *item) { m_items.push_back(item); }
    size_t GetCount() const { return m_items.size(); }
    T *GetAt(size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    void RemoveAt(size_t index)
    {
        if (index >= m_items.size())
            return;
        T *item = m_items[index];
        m_items.erase(m_items.begin() + std::ptrdiff_t(index));
        delete item;
    }
    void RemoveAll()
    {
        while (!m_items.empty())
            RemoveAt(m_items.size() - 1);
    }

private:
    std::deque<T *> m_items;
};
