#ifndef KT7IMGPROCWORKFLOW_RECORDARRAY_H
#define KT7IMGPROCWORKFLOW_RECORDARRAY_H

#include <vector>

#include <QJsonArray>
#include <QJsonObject>

namespace KT7ImgProcWorkflow {

// A reply array: one object per record, in list order, each filled by the
// record's own write.
template <typename Record>
QJsonArray recordArray(const std::vector<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records) {
        QJsonObject object;
        record.write(object);
        array.append(object);
    }
    return array;
}

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_RECORDARRAY_H
