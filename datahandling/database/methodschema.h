#ifndef DATAHANDLING_METHODSCHEMA_H
#define DATAHANDLING_METHODSCHEMA_H

namespace DataHandling {

// The CREATE texts of the method tables and views, exactly as the files
// shared with the studio and older instruments carry them. The result
// database keeps a copy of several of these tables.
class MethodSchema
{
public:
    static const char* const createMethodList;
    static const char* const createProtocolList;
    static const char* const createMethodAddDataList;
    static const char* const createMethodSampleList;
    static const char* const createMethodScanList;
    static const char* const createMethodParamList;
    static const char* const createMethodParamBin;
    static const char* const createMethodEvaluation;
    static const char* const createEvaluationCondition;
    static const char* const createViewMethodList;
    static const char* const createViewMethodAddDataList;

    // The tables in the order they are created (methodlist first).
    static const char* const tables[];
    static const int tableCount = 9;
};

} // namespace DataHandling

#endif // DATAHANDLING_METHODSCHEMA_H
