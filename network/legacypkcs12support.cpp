#include "network/legacypkcs12support.h"

#include <QDebug>

#include <openssl/provider.h>

namespace KT7Connectivity {

namespace {

bool loadProviders()
{
    // Loading any provider explicitly stops the default one from being
    // loaded implicitly, so both are loaded. They stay for the process.
    OSSL_PROVIDER* const defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* const legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
    if (!defaultProvider || !legacyProvider) {
        qCritical() << __FILE__ << __LINE__ << "OpenSSL provider not available:"
                    << (defaultProvider ? "" : "default") << (legacyProvider ? "" : "legacy");
        return false;
    }
    return true;
}

} // namespace

bool LegacyPkcs12Support::ensureLoaded()
{
    static const bool loaded = loadProviders();
    return loaded;
}

} // namespace KT7Connectivity
