#pragma once

#include "CloudDayAllowance.h"
#include "WriteFailure.h"

#include <QCoreApplication>
#include <QDate>

// The box that tells the teacher why a day's cloud pages were not downloaded.
class CloudDayBox
{
    Q_DECLARE_TR_FUNCTIONS(CloudDayBox)
public:
    // refusal and disk as the download gave them; allowance: what the day was allowed.
    static void tell(const QDate &day, CloudDayAllowance::Refusal refusal, const WriteFailure &disk,
                     const CloudDayAllowance &allowance);

private:
    static QString subject(CloudDayAllowance::Refusal refusal, const WriteFailure &disk);
    static QString message(const QDate &day, CloudDayAllowance::Refusal refusal, const WriteFailure &disk,
                           const CloudDayAllowance &allowance);
};
