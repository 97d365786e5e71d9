#ifndef KT7IMGPROCWORKFLOW_RECORDARRAY_H
#define KT7IMGPROCWORKFLOW_RECORDARRAY_H

#include <QJsonArray>
#include <QJsonObject>

namespace KT7ImgProcWorkflow {

// A reply array of result records: one object per record, filled by its write.
template <typename Records>
QJsonArray recordArray(const Records& records)
{
    QJsonArray array;
    for (const auto& record : records) {
        QJsonObject object;
        record.write(object);
        array.append(object);
    }
    return array;
}

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_RECORDARRAY_H
