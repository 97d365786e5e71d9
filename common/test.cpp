/*
 * Holds one list row's five values in a QObject. Each setter stores its value through
 * ListItemField::assign and emits the matching change signal with the stored value, but only when
 * that call returns true.
 */
#include "common/test.h"

#include "common/listitemfield.h"

#include <utility>

// The strings come by value and are moved in; the lot id comes before the product id, both in the
// parameters and in the member order.
Test::Test(QString name, QString lotId, QString productId, QString expiryDate, bool selected, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_lotId(std::move(lotId))
    , m_productId(std::move(productId))
    , m_expiryDate(std::move(expiryDate))
    , m_selected(selected)
{
}

QString Test::getName() const
{
    return m_name;
}

QString Test::getProductId() const
{
    return m_productId;
}

QString Test::getLotId() const
{
    return m_lotId;
}

QString Test::getExpiryDate() const
{
    return m_expiryDate;
}

bool Test::getSelected() const
{
    return m_selected;
}

void Test::setName(QString name)
{
    // When assign returns false nothing is emitted, so writing the same name again sends no
    // nameChanged.
    if (ListItemField::assign(m_name, name))
        emit nameChanged(m_name);
}

void Test::setProductId(QString productId)
{
    if (ListItemField::assign(m_productId, productId))
        emit productIdChanged(m_productId);
}

void Test::setLotId(QString lotId)
{
    if (ListItemField::assign(m_lotId, lotId))
        emit lotIdChanged(m_lotId);
}

void Test::setExpiryDate(QString expiryDate)
{
    if (ListItemField::assign(m_expiryDate, expiryDate))
        emit expiryDateChanged(m_expiryDate);
}

void Test::setSelected(bool selected)
{
    if (ListItemField::assign(m_selected, selected))
        emit selectedChanged(m_selected);
}
