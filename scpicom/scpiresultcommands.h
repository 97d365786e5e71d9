#ifndef SCPICOM_SCPIRESULTCOMMANDS_H
#define SCPICOM_SCPIRESULTCOMMANDS_H

class ScpiCom;

// The result queries over SCPI: the stored run numbers, one run's header and
// reported results, its parameter results' peak and result data, and a
// stretch of a scan curve of the workflow's last run. Run number 0 is the
// workflow's last run, any other a stored result.
class ScpiResultCommands
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPIRESULTCOMMANDS_H
