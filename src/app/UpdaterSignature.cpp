#include "UpdaterSignature.h"

#include "FileTrust.h"
#include "OssClient.h"

#include <QFile>

#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
// A public key in PEM is a few kilobytes; a signature a few hundred bytes.
const qint64 kMaxKeyBytes = 1 << 16;
const qint64 kMaxSignatureBytes = 4096;
// The program is what a download brought: no more than a download may write.
const qint64 kMaxProgramBytes = OssTransferOptions().maxObjectBytes;

bool fail(QString *error, const QString &text)
{
    // Leave no stale entries for other OpenSSL users of this thread.
    ERR_clear_error();
    if (error)
        *error = text;
    return false;
}

struct KeyDeleter
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct BioDeleter
{
    void operator()(BIO *b) const { BIO_free(b); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
} // namespace

bool UpdaterSignature::verify(const QString &file, const QString &signatureFile, const QString &publicKeyPemPath,
                              QString *error)
{
    // The key's path is the deployment's: a link there is followed. The program and its
    // signature lie in the application folder as they were downloaded.
    // Each file's size is checked before it is read.
    QFile keyFile(publicKeyPemPath);
    if (!FileTrust::openRegularFile(keyFile, FileTrust::FollowLinks))
        return fail(error, QStringLiteral("public key not readable"));
    if (keyFile.size() > kMaxKeyBytes)
        return fail(error, QStringLiteral("public key file larger than a key"));
    const QByteArray pem = keyFile.read(kMaxKeyBytes);
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return fail(error, QStringLiteral("out of memory"));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        return fail(error, QStringLiteral("public key not usable"));
    const int type = EVP_PKEY_base_id(key.get());
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
        return fail(error, QStringLiteral("public key type not supported"));

    QFile sigFile(signatureFile);
    if (!FileTrust::openRegularFile(sigFile, FileTrust::RefuseLinks))
        return fail(error, QStringLiteral("signature not readable"));
    if (sigFile.size() > kMaxSignatureBytes)
        return fail(error, QStringLiteral("signature malformed"));
    const QByteArray signature = sigFile.read(kMaxSignatureBytes + 1);
    if (signature.isEmpty() || signature.size() > kMaxSignatureBytes)
        return fail(error, QStringLiteral("signature malformed"));

    QFile data(file);
    if (!FileTrust::openRegularFile(data, FileTrust::RefuseLinks))
        return fail(error, QStringLiteral("file not readable"));
    if (data.size() > kMaxProgramBytes)
        return fail(error, QStringLiteral("file larger than a download may be"));

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return fail(error, QStringLiteral("verification not available"));
    QByteArray chunk;
    while (!(chunk = data.read(1 << 16)).isEmpty()) {
        if (EVP_DigestVerifyUpdate(ctx.get(), chunk.constData(), size_t(chunk.size())) != 1)
            return fail(error, QStringLiteral("verification failed"));
    }
    if (data.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("file not readable"));
    const int ok = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                         size_t(signature.size()));
    if (ok != 1)
        return fail(error, QStringLiteral("signature does not match"));
    if (error)
        error->clear();
    return true;
}
