#include "InstallerSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

bool verifyInstallerSignature(const std::vector<char> &installer, const std::vector<char> &signature,
                              const std::string &publicKeyPem)
{
    if (publicKeyPem.empty() || signature.empty())
        return false;
    BIO *bio = BIO_new_mem_buf(publicKeyPem.data(), int(publicKeyPem.size()));
    if (!bio)
        return false;
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        return false;
    bool valid = false;
    if (EVP_MD_CTX *context = EVP_MD_CTX_new()) {
        const int type = EVP_PKEY_get_base_id(key);
        const EVP_MD *digest = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
        valid = EVP_DigestVerifyInit(context, nullptr, digest, nullptr, key) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
                                 reinterpret_cast<const unsigned char *>(installer.data()), installer.size()) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return valid;
}
