#pragma once

#include <string>
#include <vector>

// Checks a downloaded installer against its detached signature (SHA-256 with an RSA or EC key, or
// Ed25519) and the configured PEM public key. Fails closed: no key, no signature, any error = false.
bool verifyInstallerSignature(const std::vector<char> &installer, const std::vector<char> &signature,
                              const std::string &publicKeyPem);
