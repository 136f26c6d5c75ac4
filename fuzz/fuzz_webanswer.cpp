// Answers of the web service, one request type per input (the first byte picks it), and
// the update check's version comparison over the version the answer names.
#include "FuzzSupport.h"
#include "NetworkManager.h"
#include "SingleInstanceApplication.h"

#include <QJsonObject>
#include <QVariant>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const NetworkManager::RequestType types[] = {
        NetworkManager::GetLatestVersion,    NetworkManager::AddBlackBoard,
        NetworkManager::GetUserInfo,         NetworkManager::GetMyBlackBoardOffCalendar,
        NetworkManager::GetMyBlackBoardList, NetworkManager::DeleteMyBlackBoard,
    };
    const NetworkManager::RequestType type = types[data[0] % (sizeof(types) / sizeof(types[0]))];
    QString message;
    QVariant result;
    const int code = NetworkManager::parseAnswer(type, fuzzBytes(data + 1, size - 1), &message, &result);
    if (code == 0 && type == NetworkManager::GetLatestVersion) {
        const QString version = result.toJsonObject().value(QStringLiteral("version_number")).toString();
        const QString local = QStringLiteral(APP_VERSION);
        // A version is never newer than itself, and of two versions at most one is the newer.
        if (SingleInstanceApplication::isNewerVersion(version, version))
            abort();
        if (SingleInstanceApplication::isNewerVersion(version, local) &&
            SingleInstanceApplication::isNewerVersion(local, version))
            abort();
    }
    return 0;
}
