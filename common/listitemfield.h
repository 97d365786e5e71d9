#ifndef LISTITEMFIELD_H
#define LISTITEMFIELD_H

// The one rule of the list items' setters: only a real change is stored and
// reported, so a two-way binding between a tile and its item settles at once.
namespace ListItemField {

// Stores value in field; true when the field changed.
template<typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace ListItemField

#endif // LISTITEMFIELD_H
