#pragma once

#include <QString>

// The id of the user logged in to the cloud disk (empty when nobody is).
class LoginUser
{
public:
    LoginUser() = delete;

    static QString userLoginWXId;
    static QString getUserLoginWXId() { return userLoginWXId; }
    static void setUserLoginWXId(const QString &id) { userLoginWXId = id; }
};
