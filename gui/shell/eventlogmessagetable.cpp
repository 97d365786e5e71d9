/*
 * Defines the event-log catalogue as two constant arrays and hands them, with their element
 * counts, to NotificationTableBase. The message array gives each event-log number its type, a text
 * whose %1 to %4 placeholders callers fill, and an empty last field. The mapping array ties those
 * numbers to a Global value, an identifier string and an integer code, so one event-log number can
 * stand for many such pairs. getMsg only forwards to the base, adding this catalogue's name.
 */
#include "gui/shell/eventlogmessagetable.h"

#include <iterator>

// Every row is Global::INFOTYPE, and the numbers run without gaps from 5000 to 5024. Rows 5000 and
// 5020 take two arguments and 5015 takes four; the rest take one or none.
const NotificationTableBase::NotificationTxt EventLogMessageTable::_msgTable[] = {
    {Global::INFOTYPE, 5000, "Service: System error %1 %2", ""},
    {Global::INFOTYPE, 5001, "Drawer not recognized", ""},
    {Global::INFOTYPE, 5002, "Linearity check failed", ""},
    {Global::INFOTYPE, 5003, "Reader started up failed", ""},
    {Global::INFOTYPE, 5004, "Reader start up successfull", ""},
    {Global::INFOTYPE, 5005, "User %1 log in", ""},
    {Global::INFOTYPE, 5006, "User %1 log off", ""},
    {Global::INFOTYPE, 5007, "Barcode: Method %1 imported", ""},
    {Global::INFOTYPE, 5008, "Barcode: Import Method %1 failed", ""},
    {Global::INFOTYPE, 5009, "Method %1 not supported", ""},
    {Global::INFOTYPE, 5010, "Expiry date exceeded", ""},
    {Global::INFOTYPE, 5011, "Test %1 started", ""},
    {Global::INFOTYPE, 5012, "Test %1 finished", ""},
    {Global::INFOTYPE, 5013, "Test %1 finished aborted by the user", ""},
    {Global::INFOTYPE, 5014, "Test %1 failed", ""},
    {Global::INFOTYPE, 5015, "SW update performed from %1, %2 to  new %3 %4", ""},
    {Global::INFOTYPE, 5016, "Results exported", ""},
    {Global::INFOTYPE, 5017, "Results deleted", ""},
    {Global::INFOTYPE, 5018, "Result printed", ""},
    {Global::INFOTYPE, 5019, "Barcode on test Cassette not recognized", ""},
    {Global::INFOTYPE, 5020, "Service: Device Error %1 %2", ""},
    {Global::INFOTYPE, 5021, "Method deleted", ""},
    {Global::INFOTYPE, 5022, "SW updated", ""},
    {Global::INFOTYPE, 5023, "Settings change", ""},
    {Global::INFOTYPE, 5024, "User Notification", ""},
};
// std::size counts the rows at compile time, so adding or removing a row keeps the size in step.
const int EventLogMessageTable::_msgTableSize = static_cast<int>(std::size(_msgTable));

// Row by row the screen mapping with event-log numbers. The linearity
// warning (error 14 of the image processing) is logged as the failed
// linearity check; the screen shows it as maintenance recommended.
const NotificationTableBase::Error2Notification EventLogMessageTable::_mappingTable[] = {
    {5003, Global::undefinded, "XERA10-SF-0030", 33},
    {5003, Global::initialization, "XERA10-SF-0005", 18},
    {5003, Global::initialization, "XERA10-SF-0030", 13},
    {5003, Global::undefinded, "XERA10-SF-0030", 17},
    {5003, Global::initialization, "XERA10-SF-0030", 18},
    {5003, Global::initialization, "XERA10-SF-0030", 19},
    {5003, Global::initialization, "XERA10-SF-0030", 20},
    {5003, Global::initialization, "XERA10-SF-0030", 12},
    {5020, Global::measurement, "XERA10-SF-0005", 18},
    {5020, Global::measurement, "XERA10-SF-0030", 13},
    {5020, Global::measurement, "XERA10-SF-0030", 18},
    {5020, Global::undefinded, "XERA10-SF-0030", 19},
    {5020, Global::undefinded, "XERA10-SF-0030", 20},
    {5020, Global::undefinded, "XERA10-SF-0030", 12},
    {5001, Global::initialization, "XERA10-SF-0030", 3},
    {5008, Global::barcodecard, "XERA10-SF-0030", 6},
    {5008, Global::barcodecard, "XERA10-SF-0030", 22},
    {5008, Global::barcodecard, "XERA10-SF-0005", 7},
    {5008, Global::barcodecard, "XERA10-SF-0005", 11},
    {5008, Global::undefinded, "XERA10-SF-0011", 2},
    {5008, Global::undefinded, "XERA10-SF-0011", 3},
    {5008, Global::undefinded, "XERA10-SF-0011", 4},
    {5010, Global::undefinded, "XERA10-SF-0011", 14},
    {5010, Global::undefinded, "XERA10-SF-0005", 19},
    {5014, Global::measurementstart, "XERA10-SF-0005", 10},
    {5014, Global::measurementstart, "XERA10-SF-0005", 3},
    {5014, Global::measurementstart, "XERA10-SF-0030", 5},
    {5014, Global::measurementstart, "XERA10-SF-0005", 12},
    {5014, Global::measurementstart, "XERA10-SF-0030", 9},
    {5014, Global::measurementstart, "XERA10-SF-0030", 10},
    {5008, Global::barcodecard, "XERA10-SF-0030", 3},
    {5001, Global::measurement, "XERA10-SF-0030", 3},
    {5014, Global::measurement, "XERA10-SF-0005", 3},
    {5014, Global::measurement, "XERA10-SF-0030", 5},
    {5002, Global::undefinded, "XERA10-SF-0030", 14},
    {5008, Global::undefinded, "XERA10-SF-0011", 18},
    {5019, Global::measurementstart, "XERA10-SF-0005", 8},
    {5019, Global::measurementstart, "XERA10-SF-0005", 9},
    {5019, Global::measurementstart, "XERA10-SF-0030", 6},
    {5019, Global::measurement, "XERA10-SF-0005", 8},
    {5019, Global::measurement, "XERA10-SF-0005", 9},
    {5019, Global::measurement, "XERA10-SF-0030", 6},
    {5019, Global::measurement, "XERA10-SF-0005", 10},
    {5019, Global::measurement, "XERA10-SF-0005", 12},
    {5019, Global::measurement, "XERA10-SF-0030", 9},
    {5019, Global::measurement, "XERA10-SF-0030", 10},
    {5001, Global::measurementstart, "XERA10-SF-0030", 3},
    {5008, Global::measurement, "XERA10-SF-0005", 7},
};
// Counted the same way as the messages. The mapping repeats an identifier and code under different
// numbers and Global values: "XERA10-SF-0030" with 3 appears under 5001 for initialization,
// measurement and measurementstart, and under 5008 for barcodecard. Likewise "XERA10-SF-0005" with
// 8 and with 9 appear under 5019 for both measurementstart and measurement.
const int EventLogMessageTable::_mappingTableSize = static_cast<int>(std::size(_mappingTable));

// The arrays and counts are static constants, so every object of this class shares the same
// catalogue.
EventLogMessageTable::EventLogMessageTable()
    : NotificationTableBase(_msgTable, _msgTableSize, _mappingTable, _mappingTableSize)
{
}

void EventLogMessageTable::getMsg(Global::NotificationType& type, int number, QString& header,
                                  QString& text)
{
    // Adds the "EventLogMessage" label as the base's fifth argument; the reference parameters go
    // to the base unchanged.
    NotificationTableBase::getMsg(type, number, header, text, "EventLogMessage");
}
