#ifndef KTMATH_MATHEXTENSION_H
#define KTMATH_MATHEXTENSION_H

#include <QString>
#include <QVector>

#include "common/dynamicobject.h"
#include "datahandling/model/tparameterresult.h"

class Method;
class ParameterData;
class MethodAdditionalDataDictionary;
class RawData;

// Base of every math-extension plug-in object. The evaluation attaches one run
// to it and calls the three Execute...Finished hooks; the plug-in reads and
// overwrites ratios and the method result through the accessors, which keep
// the evaluation's own values in the Org fields. The slot order of the virtual
// functions is part of the plug-in interface: append, never reorder.
class MathExtension : public DynamicObject
{
public:
    // The name text must live as long as the object.
    MathExtension(Deleter deleter, const char* pluginName);
    ~MathExtension() override;

    virtual void AttachResult(QVector<TParameterResult>* results, QString* methodResult,
                              QString* methodResultOrg);
    virtual void AttachMethod(const Method* method);
    virtual void AttachMathExtensionData(const MethodAdditionalDataDictionary* items);
    virtual void SetInvalidString(const QString& text);
    virtual void AttachRawData(const RawData* rawData);
    // Kept free for the plug-ins; the program never calls it.
    virtual void ReservedOperation() = 0;
    virtual const char* PluginInfo() = 0;
    virtual const char* PluginInfoDetail() = 0;
    virtual bool ExecuteRatioACFinished();
    virtual bool ExecuteRatioBCFinished();
    virtual bool ExecuteEvalMatrixFinished();
    virtual int ExecuteRatioAC() = 0;
    virtual int ExecuteRatioBC() = 0;
    virtual int ExecuteEvalMatrix() = 0;
    // The last bin is open upward: its limit reads as the largest double.
    virtual bool GetBinLimit(int number, int binNo, double& limit, QString& result) const;
    virtual bool GetBinLimitCount(int number, int& count) const;

    const char* PluginName() const { return m_pluginName; }
    const RawData* rawData() const { return m_rawData; }
    const Method* method() const { return m_method; }
    const MethodAdditionalDataDictionary* addDataDictionary() const { return m_additionalData; }

    bool GetParamName(int number, QString& name) const;
    // A parameter is found by its 1-based position or by its name.
    bool ReadResultRatioBC(const QString& name, int position, double& value, bool& valid,
                           QString& unit, int& state, int& format) const;
    bool ReadResultRatioAC(const QString& name, int position, double& value, bool& valid,
                           QString& unit, int& state, int& format) const;
    bool WriteResultRatioBC(const QString& name, int position, double value, bool valid,
                            const QString& unit, int state, int format);
    bool WriteResultRatioAC(const QString& name, int position, double value, bool valid,
                            const QString& unit, int state, int format);
    bool ReadResultEvalMatrix(QString& text) const;
    bool WriteResultEvalMatrix(QString& text);

private:
    // Of several parameters with one number the last counts.
    const ParameterData* lastParameterNumbered(int number) const;
    // Index of the matching parameter result, or -1 with a critical line.
    int findResult(const char* operation, const char* failure, const QString& name,
                   int position) const;
    bool readRatio(const char* operation, bool ac, const QString& name, int position,
                   double& value, bool& valid, QString& unit, int& state, int& format) const;
    TParameterResult* writeRatio(const char* operation, bool ac, const QString& name, int position,
                                 double value, bool valid, const QString& unit, int state,
                                 int format);

    QVector<TParameterResult>* m_results = nullptr;
    QString* m_methodResult = nullptr;
    const Method* m_method = nullptr;
    QString* m_methodResultOrg = nullptr;
    const MethodAdditionalDataDictionary* m_additionalData = nullptr;
    QString m_invalidString;
    QString m_secondText;
    const char* m_pluginName = nullptr;
    const RawData* m_rawData = nullptr;
};

#endif // KTMATH_MATHEXTENSION_H
