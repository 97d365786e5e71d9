#ifndef DATAHANDLING_PARTORDEFAULT_H
#define DATAHANDLING_PARTORDEFAULT_H

// A run part, or a shared default one when the run lacks it, so that readers
// of an incomplete run see defaults instead of a null pointer.
template<typename T>
const T& partOrDefault(const T* part)
{
    static const T defaults;
    return part ? *part : defaults;
}

#endif // DATAHANDLING_PARTORDEFAULT_H
