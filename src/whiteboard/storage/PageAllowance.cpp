#include "PageAllowance.h"

PageAllowance::PageAllowance(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{}
