/*
 * Holds the SQL text that builds a result file: tables for runs, their parameter results, samples,
 * scan curves and a per-run copy of the method, the views that list runs and parameters, two
 * indexes on samplelist, and per-table lists of columns for files that predate them. Rows hang
 * together by key. resultid links subresultlist, rawdatalist and methodlist to resultlist;
 * methodid links the three method tables to methodlist; rawdatalist.sampleid points at
 * samplelist.id. Some statements need others to have run first: both sample indexes name columns
 * that only the added-column lists supply, and the temperature view names the external index.
 */
#include "datahandling/database/resultschema.h"

namespace DataHandling {

// UNIQUE(runNo) lets a run number appear once per file, so a second insert with the same runNo
// fails instead of adding a duplicate run. methodresultorg and unsent are also in
// resultListColumns, so a table created here already has them.
const char* const ResultSchema::createResultList =
    "CREATE TABLE IF NOT EXISTS resultlist(resultid INTEGER PRIMARY KEY, version TEXT,"
    "                            deviceid TEXT, serialNo TEXT, iswid TEXT, iswversion TEXT,"
    "                            runNo INTEGER, datetime TEXT, finalresult TEXT, paracount INTEGER,"
    "                            sampleid TEXT, userid TEXT, dilutioninput TEXT, incubationinput TEXT,"
    "                            refcheckstatus TEXT, placeholder TEXT, methodresultorg TEXT, unsent INTEGER,"
    "                            UNIQUE(runNo))";
// UNIQUE(paramno, resultid) keeps one row per parameter of a run, which lets the parameter views
// yield one line per parameter. The four *org columns also appear in subResultListColumns; the
// valid and text columns exist only there.
const char* const ResultSchema::createSubResultList =
    "CREATE TABLE IF NOT EXISTS subresultlist(id INTEGER PRIMARY KEY, paramno INTEGER,"
    "                            resultid INTEGER, paramname TEXT, binresult TEXT,"
    " binresultstate INTEGER, parambinno INTEGER,"
    "                            ratiovalueac REAL, ratiounitac TEXT, concentrationwithdilutionfactor REAL,"
    "                            concentrationwithdilutionfactorunit TEXT, concentration REAL,"
    " concentrationunit TEXT,"
    "                            ratiovaluebc REAL, ratiounitbc TEXT, peakresult REAL, peakresultunit TEXT,"
    "                            average REAL, area REAL, height REAL, peakend REAL, peakstart REAL,"
    " intensity REAL, xpos REAL,"
    "                            nopeak INTEGER, placeholder TEXT, ratiovalueacorg REAL,"
    " ratiounitacorg TEXT, ratiovaluebcorg REAL, ratiounitbcorg TEXT,"
    "                            FOREIGN KEY(resultid) REFERENCES resultlist(resultid),"
    "                            UNIQUE(paramno, resultid))";
// samplelist has no resultid here; it comes from sampleListColumns, and createSampleRunIndex fails
// with no such column until it has been added. -300 and -1 are what a row holds when nothing is
// written to that column.
const char* const ResultSchema::createSampleList =
    "CREATE TABLE IF NOT EXISTS samplelist(id INTEGER PRIMARY KEY, sampleid INTEGER,"
    "  imagedata BLOB,temperaturetempsens NUMBER default -300, temperatureampsens NUMBER default -300,"
    " humidityampsens NUMBER default -1)";
// One row per scan curve of a run; sampleid links the curve to the sample row it was taken from,
// and scanno 1 is the scan whose sample the temperature view reads.
const char* const ResultSchema::createRawDataList =
    "CREATE TABLE IF NOT EXISTS rawdatalist(id INTEGER PRIMARY KEY, resultid INTEGER,"
    "                            scanno INTEGER, resolution REAL, measurevalues TEXT, placeholder TEXT,"
    "sampleid INTEGER,"
    "                            FOREIGN KEY(resultid) REFERENCES resultlist(resultid),"
    " FOREIGN KEY(sampleid) REFERENCES samplelist(id)"
    "                            UNIQUE(resultid, scanno))";
// UNIQUE(resultid) allows at most one method copy per run, so the LEFT JOIN on methodlist in the
// views never adds a second row for a run.
const char* const ResultSchema::createMethodList =
    "CREATE TABLE IF NOT EXISTS methodlist(methodid INTEGER PRIMARY KEY,"
    "                            resultid INTEGER, name TEXT, lotid TEXT, productid TEXT, version TEXT,"
    "                            expirydate TEXT, samplecount INTEGER, scancount INTEGER, paracount INTEGER,"
    "                            evalcount INTEGER, placeholder TEXT, methodidlink INTEGER,"
    "                             FOREIGN KEY(resultid) REFERENCES resultlist(resultid),"
    "                            UNIQUE(resultid))";
// The copy's sample, scan and parameter settings each hang off methodid and are unique per number
// within one copy: sampleNo here, scanNo and paramNo in the next two tables.
const char* const ResultSchema::createMethodSampleList =
    "CREATE TABLE IF NOT EXISTS methodsamplelist(id INTEGER PRIMARY KEY, sampleNo INTEGER,"
    "                            name TEXT, dilutionlock INTEGER, dilutionfactor REAL, incutimelock INTEGER,"
    "                            incutime INTEGER, methodid INTEGER, ipmtext TEXT, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(methodid, sampleNo))";
const char* const ResultSchema::createMethodScanList =
    "CREATE TABLE IF NOT EXISTS methodscanlist(id INTEGER PRIMARY KEY, scanNo INTEGER,"
    "                            noise INTEGER, xstart INTEGER, xend INTEGER, roiname TEXT, sampleNo INTEGER,"
    "                            methodid INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(methodid, scanNo))";
// paramNo is what view_singleParameterResults matches against subresultlist.paramno to find a
// result's report setting.
const char* const ResultSchema::createMethodParamList =
    "CREATE TABLE IF NOT EXISTS methodparamlist(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "                             paramname TEXT, report INTEGER, scanNo INTEGER, position REAL,"
    " releativeTo INTEGER,"
    "                            tolerance REAL, highestPeak INTEGER, evalFct INTEGER, base INTEGER,"
    " right REAL,"
    "                            left REAL, slope REAL, bcFct INTEGER, bcRatio INTEGER, bcParam Text,"
    "                            acFct INTEGER, acRatio INTEGER, acParam Text, fct INTEGER, name TEXT,"
    " unit TEXT,"
    "                            format INTEGER, max INTEGER, min INTEGER, par TEXT, paramNo INTEGER,"
    " binCount INTEGER,"
    "                            applyDilutionFactor INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(methodid, paramNo))";
// Both single-result statements create the view under the same name with IF NOT EXISTS, so
// switching to the other form does nothing unless the old view is dropped first.
const char* const ResultSchema::dropSingleResultView =
    "DROP VIEW IF EXISTS view_singleResult";
// Starting from resultlist, each run gives exactly one row, because the join finds at most one
// methodlist row per resultid.
const char* const ResultSchema::createSingleResultView =
    "CREATE VIEW IF NOT EXISTS view_singleResult AS SELECT"
    "                                methodlist.name AS name,"
    "                               methodlist.productid AS productid,"
    "                               methodlist.lotid AS lotid,"
    "                               methodlist.expirydate AS expirydate,"
    "                               resultlist.userid AS userid,"
    "                               resultlist.datetime AS datetime,"
    "                               resultlist.finalresult AS result,"
    "                               resultlist.sampleid AS sampleid,"
    "                               resultlist.unsent AS unsent,"
    "                               resultlist.runNo AS runNo FROM resultlist"
    "                                LEFT JOIN methodlist ON methodlist.resultid=resultlist.resultid";
// One row per subresultlist row: resultlist is joined by its primary key, methodlist by its unique
// resultid and methodparamlist by the unique pair (methodid, paramNo), so no LEFT JOIN multiplies
// rows. A parameter whose copy has no matching paramNo gets a NULL report.
const char* const ResultSchema::createSingleParameterView =
    "CREATE VIEW IF NOT EXISTS view_singleParameterResults AS SELECT"
    "                             subresultlist.id AS paramid, subresultlist.paramno AS paramno,"
    " subresultlist.paramname AS name, subresultlist.binresult AS value,"
    "                             resultlist.runNo AS runNo, resultlist.resultid AS resultid,"
    "                             methodlist.methodid AS methodid,"
    "                             methodparamlist.id AS methodparamid,"
    " methodparamlist.paramNo AS methodparamno, methodparamlist.report as report"
    "                             FROM subresultlist"
    "                             LEFT JOIN resultlist ON subresultlist.resultid=resultlist.resultid"
    "             LEFT JOIN methodlist ON resultlist.resultid = methodlist.resultid"
    "             LEFT JOIN methodparamlist ON methodlist.methodid = methodparamlist.methodid AND methodparamlist.paramNo = subresultlist.paramno";
// Same joins and rows as the parameter view, plus each parameter result's peak height and x
// position.
const char* const ResultSchema::createSingleDetailsParameterView =
    "CREATE VIEW IF NOT EXISTS view_singleDetailsParameterResults AS SELECT"
    "                             subresultlist.id AS paramid, subresultlist.paramno AS paramno,"
    " subresultlist.paramname AS name, subresultlist.binresult AS value,"
    " subresultlist.height AS peakheight, subresultlist.xpos AS peakposition,"
    "                             resultlist.runNo AS runNo, resultlist.resultid AS resultid,"
    "                             methodlist.methodid AS methodid,"
    "                             methodparamlist.id AS methodparamid,"
    " methodparamlist.paramNo AS methodparamno, methodparamlist.report as report"
    "                             FROM subresultlist"
    "                             LEFT JOIN resultlist ON subresultlist.resultid=resultlist.resultid"
    "             LEFT JOIN methodlist ON resultlist.resultid = methodlist.resultid"
    "             LEFT JOIN methodparamlist ON methodlist.methodid = methodparamlist.methodid AND methodparamlist.paramNo = subresultlist.paramno";
// The sample's columns come from their index: in the table they stand
// behind the image, and reading them there would read the whole image.
const char* const ResultSchema::createSingleResultViewWithTemperature =
    "CREATE VIEW IF NOT EXISTS view_singleResult AS SELECT methodlist.name AS name,methodlist.productid AS productid,"
    "methodlist.lotid AS lotid,methodlist.expirydate AS expirydate,resultlist.userid AS userid,"
    "resultlist.datetime AS datetime,resultlist.finalresult AS result,resultlist.sampleid AS sampleid,"
    "resultlist.unsent AS unsent,resultlist.runNo AS runNo,samplelist.temperatureexttempsens as temperatur,"
    "samplelist.unittempexttempsens as temperaturunit FROM resultlist LEFT JOIN methodlist"
    " ON methodlist.resultid = resultlist.resultid LEFT JOIN rawdatalist ON resultlist.resultid = rawdatalist.resultid"
    " AND rawdatalist.scanno = 1 LEFT JOIN samplelist INDEXED BY samplelist_external"
    " ON rawdatalist.sampleid = samplelist.id";
// Names samplelist.resultid, which only sampleListColumns adds, so that column must exist before
// this runs.
const char* const ResultSchema::createSampleRunIndex =
    "CREATE INDEX IF NOT EXISTS samplelist_resultid ON samplelist(resultid)";
// Covers both external-sensor columns next to id, so the temperature view reads them from the
// index alone. Those columns come from externalSensorColumns and must be added before the index,
// and the index must exist before createSingleResultViewWithTemperature, whose INDEXED BY fails
// without it.
const char* const ResultSchema::createSampleExternalIndex =
    "CREATE INDEX IF NOT EXISTS samplelist_external ON samplelist(id, temperatureexttempsens, unittempexttempsens)";

// Each list is paired with a count kept by hand that must equal its number of entries, 2 here.
// type carries the declared type with its default, as it follows the column name in a column
// definition.
const ResultSchema::Column ResultSchema::resultListColumns[] = {
    {"resultlist", "methodresultorg", "TEXT default NULL"},
    {"resultlist", "unsent", "INTEGER default 0"},
};
const int ResultSchema::resultListColumnCount = 2;

// The computed values keep their valid flag and display text, so that a run
// read back shows what the evaluation showed.
const ResultSchema::Column ResultSchema::subResultListColumns[] = {
    {"subresultlist", "ratiovalueacorg", "REAL default NULL"},
    {"subresultlist", "ratiounitacorg", "TEXT default NULL"},
    {"subresultlist", "ratiovaluebcorg", "REAL default NULL"},
    {"subresultlist", "ratiounitbcorg", "TEXT default NULL"},
    {"subresultlist", "peakresultvalid", "INTEGER default NULL"},
    {"subresultlist", "peakresulttext", "TEXT default NULL"},
    {"subresultlist", "ratiobcvalid", "INTEGER default NULL"},
    {"subresultlist", "ratiobctext", "TEXT default NULL"},
    {"subresultlist", "concentrationvalid", "INTEGER default NULL"},
    {"subresultlist", "concentrationtext", "TEXT default NULL"},
    {"subresultlist", "ratioacvalid", "INTEGER default NULL"},
    {"subresultlist", "ratioactext", "TEXT default NULL"},
    {"subresultlist", "concentrationwithdilutionfactorvalid", "INTEGER default NULL"},
    {"subresultlist", "concentrationwithdilutionfactortext", "TEXT default NULL"},
    {"subresultlist", "ratiobcorgvalid", "INTEGER default NULL"},
    {"subresultlist", "ratiobcorgtext", "TEXT default NULL"},
    {"subresultlist", "ratioacorgvalid", "INTEGER default NULL"},
    {"subresultlist", "ratioacorgtext", "TEXT default NULL"},
};
// 18 entries: the four *org value and unit columns and seven valid/text pairs.
const int ResultSchema::subResultListColumnCount = 18;

// resultid ties a sample row to its run, also when no scan names it.
const ResultSchema::Column ResultSchema::sampleListColumns[] = {
    {"samplelist", "temperaturetempsens", "NUMBER default -300"},
    {"samplelist", "temperatureampsens", "NUMBER default -300"},
    {"samplelist", "humidityampsens", "NUMBER default -1"},
    {"samplelist", "resultid", "INTEGER default NULL"},
};
// Of the four, only resultid is absent from createSampleList; the other three repeat its columns
// with the same defaults.
const int ResultSchema::sampleListColumnCount = 4;

// createSampleList creates neither of these, so a fresh samplelist lacks them until they are
// added; the external index and the temperature view need both.
const ResultSchema::Column ResultSchema::externalSensorColumns[] = {
    {"samplelist", "temperatureexttempsens", "NUMBER default -300"},
    {"samplelist", "unittempexttempsens", "TEXT"},
};
const int ResultSchema::externalSensorColumnCount = 2;

// The three text columns of methodadddatalist; rows already present get NULL in each once they are
// added.
const ResultSchema::Column ResultSchema::addDataListColumns[] = {
    {"methodadddatalist", "text", "TEXT default NULL"},
    {"methodadddatalist", "type", "TEXT default NULL"},
    {"methodadddatalist", "reference", "TEXT default NULL"},
};
const int ResultSchema::addDataListColumnCount = 3;

} // namespace DataHandling
