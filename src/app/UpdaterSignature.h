#pragma once

#include <QString>

// Checks a detached signature over a downloaded program before it may run:
// SHA-256 with an RSA or EC public key given as a PEM file. Every failure
// (missing file, unreadable key, malformed or wrong signature) answers false.
class UpdaterSignature
{
public:
    static bool verify(const QString &file, const QString &signatureFile, const QString &publicKeyPemPath,
                       QString *error = nullptr);
};
