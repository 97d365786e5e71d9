#ifndef STAGEDCOLORVALUES_H
#define STAGEDCOLORVALUES_H

#include <array>
#include <cstddef>
#include <functional>

#include <QString>

#include "common/global.h"

class QSettings;

namespace Kt7Util {

// One value per LED colour, twice: the stored value (as last read from or
// written to the colour's permanent key) and the temporary value in use,
// which is also kept in the file under the colour's temporary key as a
// record that nothing reads back. A colour is dirty while the two differ.
// The keys are a prefix and the colour's key word: "Lighting/" gives
// "Lighting/Red". Only red, green and blue are held; any other colour makes
// the accessors throw std::out_of_range, so owners check the colour first.
// Failed writes go to the program log.
template<typename T>
class StagedColorValues
{
public:
    StagedColorValues(const QString& permanentPrefix, const QString& temporaryPrefix);

    T stored(Global::Color color) const;
    T temporary(Global::Color color) const;
    void setStored(Global::Color color, T value);
    void setTemporary(Global::Color color, T value);

    bool isDirty(Global::Color color) const;
    // Any colour dirty, tested red, green, blue.
    bool isDirty() const;

    QString permanentKey(Global::Color color) const;
    QString temporaryKey(Global::Color color) const;

    // The stored value of every colour from its permanent key, or the
    // colour's default where the key is absent.
    void readStored(const QSettings& settings, const std::function<T(Global::Color)>& defaultValue);
    // The records of all temporary values in one write; a failure is only logged.
    void recordTemporary(const QString& filePath) const;
    // permanent false: the temporary value, in use at once, and its record
    // (a failed record write is only logged); always true.
    // permanent true: the permanent key, and the stored value once the key
    // is written; false, and the stored value as it was, when it is not.
    bool set(const QString& filePath, Global::Color color, T value, bool permanent);

private:
    static std::size_t slot(Global::Color color);

    QString m_permanentPrefix;
    QString m_temporaryPrefix;
    std::array<T, 3> m_stored{};
    std::array<T, 3> m_temporary{};
};

extern template class StagedColorValues<int>;
extern template class StagedColorValues<unsigned int>;

} // namespace Kt7Util

#endif // STAGEDCOLORVALUES_H
