/*
 * Gives every paint target the same page: 54 by 101 mm, matched fuzzily to a known page size.
 */
#include "common/labelpainttarget.h"

#include <QSizeF>

QPageSize LabelPaintTarget::pageSize()
{
    return QPageSize(QSizeF(54.0, 101.0), QPageSize::Millimeter, QStringLiteral("DYMOLabel54mmX101mm"),
                     QPageSize::FuzzyMatch);
}

LabelPaintTarget::~LabelPaintTarget() = default;
