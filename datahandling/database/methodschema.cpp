/*
 * Holds the SQL texts that create the method tables and two views, plus the list of table names.
 * methodlist is the parent: every other table carries a methodid that refers to one of its rows.
 * The two views split methodlist by methodidlink into rows with link 0 and rows with any other
 * link. The child tables tie rows to each other by number within a method (sampleNo, paramNo,
 * evalNo) rather than by row id. Their UNIQUE clauses keep those numbers distinct per method.
 */
#include "datahandling/database/methodschema.h"

namespace DataHandling {

// The runs of blanks are part of the stored texts.
const char* const MethodSchema::createMethodList =
    "CREATE TABLE IF NOT EXISTS methodlist(methodid INTEGER PRIMARY KEY,"
    "                            name TEXT, lotid TEXT, productid TEXT, version TEXT, expirydate TEXT,"
    "                            samplecount INTEGER, scancount INTEGER, paracount INTEGER,"
    "                            evalcount INTEGER, placeholder TEXT, methodidlink INTEGER,"
    "                             UNIQUE(lotid,productid, methodidlink))";

const char* const MethodSchema::createProtocolList =
    "CREATE TABLE IF NOT EXISTS protocollist(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "                            protocolNo INTEGER, protocolversion TEXT, protocolstoragelocation INTEGER,"
    "                            protocoltext TEXT, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid))";

// protocolid points at a protocollist row, so each item belongs to one protocol header as well as
// one method; there is no UNIQUE clause, so repeated names are allowed.
const char* const MethodSchema::createMethodAddDataList =
    "CREATE TABLE IF NOT EXISTS methodadddatalist(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "protocolid INTEGER,  name TEXT, value TEXT, unit TEXT, option TEXT, text TEXT, type TEXT, reference TEXT,"
    "FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "FOREIGN KEY(protocolid) REFERENCES protocollist(id))";

const char* const MethodSchema::createMethodSampleList =
    "CREATE TABLE IF NOT EXISTS methodsamplelist(id INTEGER PRIMARY KEY, sampleNo INTEGER,"
    "                            name TEXT, dilutionlock INTEGER, dilutionfactor REAL, incutimelock INTEGER,"
    "                            incutime INTEGER, methodid INTEGER, ipmtext TEXT, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(sampleNo, methodid))";

// sampleNo here names a methodsamplelist row by number only; no foreign key checks that the sample
// exists.
const char* const MethodSchema::createMethodScanList =
    "CREATE TABLE IF NOT EXISTS methodscanlist(id INTEGER PRIMARY KEY, scanNo INTEGER,"
    "                            noise INTEGER, xstart INTEGER, xend INTEGER, roiname TEXT, sampleNo INTEGER,"
    "                            methodid INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(scanNo,methodid))";

// The column names, releativeTo among them, are matched word for word by the reader's and writer's
// statements, so renaming one here breaks both.
const char* const MethodSchema::createMethodParamList =
    "CREATE TABLE IF NOT EXISTS methodparamlist(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "                             paramname TEXT, report INTEGER, scanNo INTEGER, position REAL, releativeTo INTEGER,"
    "                            tolerance REAL, highestPeak INTEGER, evalFct INTEGER, base INTEGER, right REAL,"
    "                            left REAL, slope REAL, bcFct INTEGER, bcRatio INTEGER, bcParam Text,"
    "                            acFct INTEGER, acRatio INTEGER, acParam Text, fct INTEGER, name TEXT, unit TEXT,"
    "                            format INTEGER, max INTEGER, min INTEGER, par TEXT, paramNo INTEGER, binCount INTEGER,"
    "                            applyDilutionFactor INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(paramNo, methodid))";

// Bins join their parameter through (paramNo, methodid), not through methodparamlist.id, so a
// parameter's number must stay stable once bins exist.
const char* const MethodSchema::createMethodParamBin =
    "CREATE TABLE IF NOT EXISTS methodparambin(id INTEGER PRIMARY KEY, paramNo INTEGER,"
    "                            parambinNo INTEGER, limitvalue REAL, result TEXT, methodid INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(paramNo, parambinNo, methodid))";

const char* const MethodSchema::createMethodEvaluation =
    "CREATE TABLE IF NOT EXISTS methodevaluation(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "                            evalNo INTEGER, result TEXT, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(evalNo, methodid))";

// Conditions join their final-matrix row through (evalNo, methodid); conditionNo tells the
// conditions of one row apart.
const char* const MethodSchema::createEvaluationCondition =
    "CREATE TABLE IF NOT EXISTS evaluationcondition(id INTEGER PRIMARY KEY, methodid INTEGER,"
    "                            evalNo INTEGER, conditionNo INTEGER, condition INTEGER, placeholder TEXT,"
    "                            FOREIGN KEY(methodid) REFERENCES methodlist(methodid),"
    "                            UNIQUE(evalNo, methodid, conditionNo))";

// A row whose methodidlink is NULL matches neither this view nor view_methodlistadddata.
const char* const MethodSchema::createViewMethodList =
    "CREATE VIEW IF NOT EXISTS view_methodlist AS SELECT *"
    "                        FROM methodlist WHERE methodlist.methodidlink=0";

const char* const MethodSchema::createViewMethodAddDataList =
    "CREATE VIEW IF NOT EXISTS view_methodlistadddata AS SELECT *"
    "                        FROM methodlist WHERE methodlist.methodidlink!=0";

// tableCount in the header must equal the number of names listed here, nine.
const char* const MethodSchema::tables[] = {
    "methodlist",     "protocollist",   "methodadddatalist", "methodsamplelist",   "methodscanlist",
    "methodparamlist", "methodparambin", "methodevaluation",  "evaluationcondition",
};

} // namespace DataHandling
