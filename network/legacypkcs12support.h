#ifndef LEGACYPKCS12SUPPORT_H
#define LEGACYPKCS12SUPPORT_H

namespace KT7Connectivity {

// OpenSSL 3 refuses PKCS#12 files written with the older tools' default
// algorithms unless its legacy provider is loaded; delivered certificate
// files may be such. Loads it once, beside the default provider.
class LegacyPkcs12Support
{
public:
    // True when both providers are available.
    static bool ensureLoaded();
};

} // namespace KT7Connectivity

#endif // LEGACYPKCS12SUPPORT_H
