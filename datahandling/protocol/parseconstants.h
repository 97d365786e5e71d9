#ifndef DATAHANDLING_PARSECONSTANTS_H
#define DATAHANDLING_PARSECONSTANTS_H

#include <QChar>

// Separators of the code texts on cassettes and method cards.
namespace ParseConstants {

// Closes every field, the last one included.
const QChar Separator = QLatin1Char(':');
// Separates the items of an additional-data row.
const QChar ItemSeparator = QLatin1Char(';');

} // namespace ParseConstants

#endif // DATAHANDLING_PARSECONSTANTS_H
