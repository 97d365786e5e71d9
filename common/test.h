/*
 * Declares the row type whose five properties are each read by a getter, written by a public slot
 * and reported by a signal that carries the new value, so screens can bind to them and write them
 * by name.
 */
#ifndef TEST_H
#define TEST_H

#include <QObject>
#include <QString>

// One row of the test (stored method) lists on the screens.
class Test : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString productId READ getProductId WRITE setProductId NOTIFY productIdChanged)
    Q_PROPERTY(QString lotId READ getLotId WRITE setLotId NOTIFY lotIdChanged)
    Q_PROPERTY(QString expiryDate READ getExpiryDate WRITE setExpiryDate NOTIFY expiryDateChanged)
    Q_PROPERTY(bool selected READ getSelected WRITE setSelected NOTIFY selectedChanged)

public:
    // The lot id comes before the product id.
    Test(QString name, QString lotId, QString productId, QString expiryDate, bool selected, QObject* parent);

    QString getName() const;
    QString getProductId() const;
    QString getLotId() const;
    QString getExpiryDate() const;
    bool getSelected() const;

signals:
    void nameChanged(QString name);
    void productIdChanged(QString productId);
    void lotIdChanged(QString lotId);
    void expiryDateChanged(QString expiryDate);
    void selectedChanged(bool selected);

public slots:
    // The setters are public slots, so a signal can be connected to them directly as well as
    // written through the property.
    void setName(QString name);
    void setProductId(QString productId);
    void setLotId(QString lotId);
    void setExpiryDate(QString expiryDate);
    void setSelected(bool selected);

private:
    QString m_name;
    // Declared before m_productId, matching the constructor's initializer order, which is the
    // order members are initialized in.
    QString m_lotId;
    QString m_productId;
    QString m_expiryDate;
    bool m_selected;
};

#endif // TEST_H
