#ifndef DATAHANDLING_METHODINFO_H
#define DATAHANDLING_METHODINFO_H

#include <QString>

// Header of a test method: name, lot, product, version, expiry and the counts
// its code text declares.
class MethodInfo
{
public:
    QString methodName() const { return m_methodName; }
    void setMethodName(const QString& value) { m_methodName = value; }
    QString lotId() const { return m_lotId; }
    void setLotId(const QString& value) { m_lotId = value; }
    QString productId() const { return m_productId; }
    void setProductId(const QString& value) { m_productId = value; }
    QString methodVersion() const { return m_methodVersion; }
    void setMethodVersion(const QString& value) { m_methodVersion = value; }
    // ISO "yyyy-MM-dd"; empty means the method never expires.
    QString expiryDate() const { return m_expiryDate; }
    void setExpiryDate(const QString& value) { m_expiryDate = value; }
    int scanCount() const { return m_scanCount; }
    void setScanCount(int value) { m_scanCount = value; }
    int sampleCount() const { return m_sampleCount; }
    void setSampleCount(int value) { m_sampleCount = value; }
    int paraCount() const { return m_paraCount; }
    void setParaCount(int value) { m_paraCount = value; }
    int evalCount() const { return m_evalCount; }
    void setEvalCount(int value) { m_evalCount = value; }
    QString customized() const { return m_customized; }
    void setCustomized(const QString& value) { m_customized = value; }

    // True while the method may be used on the device's local date.
    bool isExpiryDateValid() const;

private:
    QString m_methodName;
    QString m_lotId;
    QString m_productId;
    QString m_methodVersion;
    QString m_expiryDate;
    int m_scanCount = -1;
    int m_sampleCount = -1;
    int m_paraCount = -1;
    int m_evalCount = -1;
    QString m_customized;
};

#endif // DATAHANDLING_METHODINFO_H
