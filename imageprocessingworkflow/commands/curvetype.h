#ifndef KT7IMGPROCWORKFLOW_CURVETYPE_H
#define KT7IMGPROCWORKFLOW_CURVETYPE_H

namespace KT7ImgProcWorkflow {

// The intensity profiles of an assay-area image. Requests ("CT") and
// replies ("CurveType") carry these numbers, so they never change.
enum CurveType : int {
    ColumnMinimum = 0,
    ColumnMaximum = 1,
    ColumnMedian = 2,
    ColumnMean = 3,
    ColumnSum = 4,
    ColumnStandardDeviation = 5,
    RowStandardDeviation = 6 // one value per row
};

constexpr int CurveTypeCount = 7;

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CURVETYPE_H
