#include "ThreadLocale.h"

static thread_local LCID t_locale = LOCALE_USER_DEFAULT;

LCID GetThreadLocale()
{
    return t_locale;
}

BOOL SetThreadLocale(LCID locale)
{
    t_locale = locale;
    return TRUE;
}
