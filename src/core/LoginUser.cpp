#include "LoginUser.h"

QString LoginUser::userLoginWXId;
