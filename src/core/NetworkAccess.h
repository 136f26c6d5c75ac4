#pragma once

class QNetworkAccessManager;

// The process-wide network access manager, made at start-up on the GUI thread.
class NetworkAccess
{
public:
    NetworkAccess() = delete;

    static QNetworkAccessManager *networkAccessManager;
};
