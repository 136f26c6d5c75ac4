#pragma once

// A download's response: 0 until the connection is made, and 0 for a header that is absent.
struct DownloadResponseInfo
{
    int statusCode = 0;
    int contentLength = 0;
};
