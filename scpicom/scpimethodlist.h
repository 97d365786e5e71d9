#ifndef SCPICOM_SCPIMETHODLIST_H
#define SCPICOM_SCPIMETHODLIST_H

#include <QList>

// Positions in the lists of a method as the METHod commands use them: 1-based,
// a setting may name an existing entry or the one after the last.
namespace ScpiMethodList {

template<typename T>
T* at(QList<T>& list, long long position)
{
    return position >= 1 && position <= list.size() ? &list[int(position - 1)] : nullptr;
}

template<typename T>
const T* at(const QList<T>& list, long long position)
{
    return position >= 1 && position <= list.size() ? &list[int(position - 1)] : nullptr;
}

// Appends at length + 1, replaces at 1 to length; false for any other position.
template<typename T>
bool place(QList<T>& list, long long position, const T& entry)
{
    if (position == list.size() + 1LL) {
        list.append(entry);
        return true;
    }
    T* existing = at(list, position);
    if (!existing)
        return false;
    *existing = entry;
    return true;
}

} // namespace ScpiMethodList

#endif // SCPICOM_SCPIMETHODLIST_H
