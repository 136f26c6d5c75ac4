#include "NetworkAccess.h"

QNetworkAccessManager *NetworkAccess::networkAccessManager = nullptr;
