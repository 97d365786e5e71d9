#ifndef DATAHANDLING_RESULTSCHEMA_H
#define DATAHANDLING_RESULTSCHEMA_H

namespace DataHandling {

// The statements that create the result file's own tables and views, as the
// files exchanged with older instruments carry them, and the columns that
// later versions added.
class ResultSchema
{
public:
    struct Column
    {
        const char* table;
        const char* name;
        const char* type;
    };

    static const char* const createResultList;
    static const char* const createSubResultList;
    static const char* const createSampleList;
    static const char* const createRawDataList;
    // The method copy differs from the method file in these three tables and in methodlist.
    static const char* const createMethodList;
    static const char* const createMethodSampleList;
    static const char* const createMethodScanList;
    static const char* const createMethodParamList;

    static const char* const dropSingleResultView;
    // Every run, also one whose method copy is missing (its method fields
    // empty), so that it can still be listed and deleted.
    static const char* const createSingleResultView;
    // With the external temperature of the run's scan-1 sample; runs without
    // such a sample are listed with an empty temperature. Needs the external index.
    static const char* const createSingleResultViewWithTemperature;
    static const char* const createSingleParameterView;
    static const char* const createSingleDetailsParameterView;

    // Sample rows are found by their run; the images make a table scan slow.
    static const char* const createSampleRunIndex;
    // The external temperature without reading the image before it.
    static const char* const createSampleExternalIndex;

    // Columns added to files written before they existed, per table in order.
    static const Column resultListColumns[];
    static const int resultListColumnCount;
    static const Column subResultListColumns[];
    static const int subResultListColumnCount;
    static const Column sampleListColumns[];
    static const int sampleListColumnCount;
    static const Column externalSensorColumns[];
    static const int externalSensorColumnCount;
    static const Column addDataListColumns[];
    static const int addDataListColumnCount;
};

} // namespace DataHandling

#endif // DATAHANDLING_RESULTSCHEMA_H
