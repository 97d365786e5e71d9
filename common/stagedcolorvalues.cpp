#include "common/stagedcolorvalues.h"

#include <stdexcept>

#include <QSettings>

#include "common/ledcolors.h"
#include "common/settingsinifile.h"

template<typename T>
StagedColorValues<T>::StagedColorValues(const QString& permanentPrefix, const QString& temporaryPrefix)
    : m_permanentPrefix(permanentPrefix)
    , m_temporaryPrefix(temporaryPrefix)
{
}

template<typename T>
std::size_t StagedColorValues<T>::slot(Global::Color color)
{
    const int index = LedColors::indexOf(color);
    if (index < 0)
        throw std::out_of_range("StagedColorValues: no value for this color");
    return static_cast<std::size_t>(index);
}

template<typename T>
T StagedColorValues<T>::stored(Global::Color color) const
{
    return m_stored[slot(color)];
}

template<typename T>
T StagedColorValues<T>::temporary(Global::Color color) const
{
    return m_temporary[slot(color)];
}

template<typename T>
void StagedColorValues<T>::setStored(Global::Color color, T value)
{
    m_stored[slot(color)] = value;
}

template<typename T>
void StagedColorValues<T>::setTemporary(Global::Color color, T value)
{
    m_temporary[slot(color)] = value;
}

template<typename T>
bool StagedColorValues<T>::isDirty(Global::Color color) const
{
    const std::size_t index = slot(color);
    return m_temporary[index] != m_stored[index];
}

template<typename T>
bool StagedColorValues<T>::isDirty() const
{
    for (Global::Color color : LedColors::all()) {
        if (isDirty(color))
            return true;
    }
    return false;
}

template<typename T>
QString StagedColorValues<T>::permanentKey(Global::Color color) const
{
    return m_permanentPrefix + LedColors::keyName(color);
}

template<typename T>
QString StagedColorValues<T>::temporaryKey(Global::Color color) const
{
    return m_temporaryPrefix + LedColors::keyName(color);
}

template<typename T>
void StagedColorValues<T>::readStored(const QSettings& settings,
                                      const std::function<T(Global::Color)>& defaultValue)
{
    for (Global::Color color : LedColors::all())
        setStored(color, settings.value(permanentKey(color), defaultValue(color)).template value<T>());
}

template<typename T>
void StagedColorValues<T>::recordTemporary(const QString& filePath) const
{
    SettingsIniFile::Values records;
    for (Global::Color color : LedColors::all())
        records.emplace_back(temporaryKey(color), temporary(color));
    SettingsIniFile(filePath, SettingsIniFile::ProgramLog).writeOrLog(records);
}

template<typename T>
bool StagedColorValues<T>::set(const QString& filePath, Global::Color color, T value, bool permanent)
{
    const SettingsIniFile file(filePath, SettingsIniFile::ProgramLog);
    if (!permanent) {
        setTemporary(color, value);
        // Only a record: nothing reads it back, so a failed write is just logged.
        file.writeOrLog(temporaryKey(color), value);
        return true;
    }
    if (!file.writeOrLog(permanentKey(color), value))
        return false;
    setStored(color, value);
    return true;
}

template class StagedColorValues<int>;
template class StagedColorValues<unsigned int>;
