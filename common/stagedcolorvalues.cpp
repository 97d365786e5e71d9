/*
 * Keeps, for each of three LED colours, a stored and a temporary value of type T in two arrays
 * indexed through slot, and maps each colour to its permanent and temporary settings keys.
 * readStored fills the stored values from QSettings, recordTemporary writes every temporary value
 * as a record, and set changes one colour either as a temporary value or through its permanent
 * key. Only int and unsigned int are built, by the explicit instantiations at the end.
 */
#include "common/stagedcolorvalues.h"

#include <stdexcept>
#include <type_traits>

#include <QSettings>

#include "common/ledcolors.h"
#include "common/settingsinifile.h"
#include "common/settingsnumber.h"

template<typename T>
Kt7Util::StagedColorValues<T>::StagedColorValues(const QString& permanentPrefix, const QString& temporaryPrefix)
    : m_permanentPrefix(permanentPrefix)
    , m_temporaryPrefix(temporaryPrefix)
{
}

template<typename T>
std::size_t Kt7Util::StagedColorValues<T>::slot(Global::Color color)
{
    // Every accessor goes through here, so an index below zero throws before any array is touched.
    const int index = Kt7Util::LedColors::indexOf(color);
    if (index < 0)
        throw std::out_of_range("Kt7Util::StagedColorValues: no value for this color");
    return static_cast<std::size_t>(index);
}

template<typename T>
T Kt7Util::StagedColorValues<T>::stored(Global::Color color) const
{
    return m_stored[slot(color)];
}

template<typename T>
T Kt7Util::StagedColorValues<T>::temporary(Global::Color color) const
{
    return m_temporary[slot(color)];
}

template<typename T>
void Kt7Util::StagedColorValues<T>::setStored(Global::Color color, T value)
{
    m_stored[slot(color)] = value;
}

template<typename T>
void Kt7Util::StagedColorValues<T>::setTemporary(Global::Color color, T value)
{
    m_temporary[slot(color)] = value;
}

template<typename T>
bool Kt7Util::StagedColorValues<T>::isDirty(Global::Color color) const
{
    const std::size_t index = slot(color);
    // Compares memory only; the file is not read. After set(path, Red, 7, true) with both values
    // at 5, stored is 7 and temporary is still 5, so Red is dirty.
    return m_temporary[index] != m_stored[index];
}

template<typename T>
bool Kt7Util::StagedColorValues<T>::isDirty() const
{
    for (Global::Color color : Kt7Util::LedColors::all()) {
        if (isDirty(color))
            return true;
    }
    return false;
}

template<typename T>
QString Kt7Util::StagedColorValues<T>::permanentKey(Global::Color color) const
{
    return m_permanentPrefix + Kt7Util::LedColors::keyName(color);
}

template<typename T>
QString Kt7Util::StagedColorValues<T>::temporaryKey(Global::Color color) const
{
    return m_temporaryPrefix + Kt7Util::LedColors::keyName(color);
}

template<typename T>
void Kt7Util::StagedColorValues<T>::readStored(const QSettings& settings,
                                      const std::function<T(Global::Color)>& defaultValue)
{
    // A stored text that is not a number takes the default, with an error line.
    const SettingsNumber number(settings, SettingsLog::OnBadValue::UseDefault, "StagedColorValues");
    for (Global::Color color : Kt7Util::LedColors::all()) {
        // Chosen at compile time: the int build reads with toInt and the unsigned build with
        // toUInt, and only that branch is compiled for each.
        if constexpr (std::is_signed<T>::value)
            setStored(color, number.toInt(permanentKey(color), defaultValue(color)));
        else
            setStored(color, number.toUInt(permanentKey(color), defaultValue(color)));
    }
}

template<typename T>
void Kt7Util::StagedColorValues<T>::recordTemporary(const QString& filePath) const
{
    Kt7Util::SettingsIniFile::Values records;
    for (Global::Color color : Kt7Util::LedColors::all())
        records.emplace_back(temporaryKey(color), temporary(color));
    // All colours go in one writeOrLog call, so one file write covers the three records.
    Kt7Util::SettingsIniFile(filePath, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog(records);
}

template<typename T>
bool Kt7Util::StagedColorValues<T>::set(const QString& filePath, Global::Color color, T value, bool permanent)
{
    const Kt7Util::SettingsIniFile file(filePath, Kt7Util::SettingsIniFile::ProgramLog);
    if (!permanent) {
        setTemporary(color, value);
        // Only a record: nothing reads it back, so a failed write is just logged.
        file.writeOrLog(temporaryKey(color), value);
        return true;
    }
    if (!file.writeOrLog(permanentKey(color), value))
        return false;
    // Set only after the key is written, so the stored value keeps matching the file; the
    // temporary value is left as it was.
    setStored(color, value);
    return true;
}

// The member definitions live in this file, so only these two instantiations exist; the header's
// extern declarations make other files use them.
template class Kt7Util::StagedColorValues<int>;
template class Kt7Util::StagedColorValues<unsigned int>;
