#pragma once

#include <string>
#include <vector>

// The plug-in's machine settings, values of HKEY_LOCAL_MACHINE\SOFTWARE\Quenvaro (a web page cannot
// change them):
//   "AllowedProducts"      REG_MULTI_SZ of "group\product" (or "product" for an empty group);
//                          default "Mevolan\Mevolan" and "Mevolan"
//   "AllowedDownloadHosts" REG_MULTI_SZ of "host" or "host:port" reached over https; default none
//   "InstallerPublicKey"   REG_SZ, the PEM public key that signs installers; default none (nothing runs)
//   "TrustAnchorFile"      REG_SZ, a PEM file of trusted certificates for https; default the system's
//   "MaxInstallerSize"     REG_DWORD or REG_QWORD, the largest installer in bytes; default 512 MiB
struct QuenvaroSettings
{
    static constexpr long long kDefaultMaxInstallerBytes = 512LL * 1024 * 1024;

    std::vector<std::u16string> allowedProducts;
    std::vector<std::u16string> allowedHosts;
    std::string installerPublicKey;
    std::u16string trustAnchorFile;
    long long maxInstallerBytes = kDefaultMaxInstallerBytes;

    static QuenvaroSettings load();

    bool allowsProduct(const std::u16string &group, const std::u16string &product) const;
    // True for an https URL whose host (and port) is on the list.
    bool allowsDownload(const std::u16string &url) const;
};
