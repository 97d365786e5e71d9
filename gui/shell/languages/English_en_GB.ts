<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
<context>
    <name>AdminArea</name>
    <message>
        <location filename="../../qml/AdminArea.qml" line="11"/>
        <source>ADMIN AREA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="18"/>
        <source>Date &amp; Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="24"/>
        <source>Cassette Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="30"/>
        <source>Manage Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="36"/>
        <source>Manufacturer Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="42"/>
        <source>User Management</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="48"/>
        <source>Communication Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="54"/>
        <source>Update Software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/AdminArea.qml" line="60"/>
        <source>Shutdown Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BarcodeInsert</name>
    <message>
        <location filename="../../qml/BarcodeInsert.qml" line="27"/>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/BarcodeInsert.qml" line="27"/>
        <source>Read Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/BarcodeInsert.qml" line="47"/>
        <source>SELECT SPECIMEN / DILUTION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Brightness</name>
    <message>
        <location filename="../../qml/Brightness.qml" line="12"/>
        <source>Brightness</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CardInstruction</name>
    <message>
        <location filename="../../qml/CardInstruction.qml" line="27"/>
        <source>Remove barcode card from drawer and press &quot;Continue&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CardInstruction.qml" line="28"/>
        <source>Insert barcode card into drawer as indicated, close the drawer and press &quot;Read Barcode&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CardSearch</name>
    <message>
        <location filename="../../qml/CardSearch.qml" line="27"/>
        <source>BARCODE SEARCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CardSearch.qml" line="33"/>
        <source>IN PROGRESS ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CassetteInsert</name>
    <message>
        <location filename="../../qml/CassetteInsert.qml" line="41"/>
        <source>Apply sample, insert test cassette and press &quot;Start Measurement&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CassetteInsert.qml" line="42"/>
        <source>Insert test cassette and press &quot;Start Measurement&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CassetteInsert.qml" line="52"/>
        <source>Start Measurement</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommunicationSettings</name>
    <message>
        <location filename="../../qml/CommunicationSettings.qml" line="11"/>
        <source>Communication Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CommunicationSettings.qml" line="18"/>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CommunicationSettings.qml" line="24"/>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/CommunicationSettings.qml" line="30"/>
        <source>Security</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Connect</name>
    <message>
        <location filename="../../qml/Connect.qml" line="12"/>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Connect.qml" line="29"/>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Connect.qml" line="30"/>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Connect.qml" line="38"/>
        <source>Address: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Connect.qml" line="47"/>
        <source>Port No.: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Connect.qml" line="57"/>
        <source>Test</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectStatus</name>
    <message>
        <location filename="../../qml/ConnectStatus.qml" line="50"/>
        <source>DATA TRANSFER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ConnectStatus.qml" line="51"/>
        <source>RECOGNIZED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ConnectStatus.qml" line="51"/>
        <source>INSERT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ConnectStatus.qml" line="58"/>
        <source>IN PROGRESS ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ConnectStatus.qml" line="58"/>
        <source>USB memory stick</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectStatusViewModel</name>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="139"/>
        <source>More than one usb memory stick recognized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="206"/>
        <source>The files could not be written to the USB stick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="220"/>
        <source>The event log could not be written to the USB stick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="255"/>
        <source>Result data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="259"/>
        <source>Event log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="263"/>
        <source>Raw data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="321"/>
        <source>Create screenshot failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="329"/>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="345"/>
        <source>USB stick not detected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="171"/>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="334"/>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="355"/>
        <source>USB stick could not be mounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="358"/>
        <source>No image found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="339"/>
        <location filename="../../viewmodels/system/connectstatusviewmodel.cpp" line="361"/>
        <source>Save operation failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="60"/>
        <source>SerialNo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="66"/>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="67"/>
        <source>RunNo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="68"/>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="69"/>
        <source>Expiry Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="70"/>
        <source>Product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="71"/>
        <source>LOT ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="72"/>
        <source>Sample ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="73"/>
        <source>TestName</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="74"/>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="137"/>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="140"/>
        <source>Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="140"/>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="141"/>
        <source>PeakHeight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/resultexporttext.cpp" line="141"/>
        <source>PeakPosition [mm]</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DateTime</name>
    <message>
        <location filename="../../qml/DateTime.qml" line="56"/>
        <source>DATE &amp; TIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DateTime.qml" line="66"/>
        <source>DATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DateTime.qml" line="103"/>
        <source>TIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DateTime.qml" line="146"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DateTimeViewModel</name>
    <message>
        <location filename="../../viewmodels/system/datetimeviewmodel.cpp" line="84"/>
        <source>Invalid date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/datetimeviewmodel.cpp" line="91"/>
        <source>Date and time not set</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailResult</name>
    <message>
        <location filename="../../qml/DetailResult.qml" line="51"/>
        <location filename="../../qml/DetailResult.qml" line="171"/>
        <source>Product ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="52"/>
        <source>LOT-ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="73"/>
        <source>New Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="80"/>
        <source>Same Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="86"/>
        <source>Different Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="116"/>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="183"/>
        <source>Load print template is failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="164"/>
        <source>Device ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="165"/>
        <source>Device Name: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="166"/>
        <source>Serial No.: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="167"/>
        <source>User ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="168"/>
        <source>RunNo.: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="169"/>
        <source>Date : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="170"/>
        <source>Test Name: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="172"/>
        <source>Temperature: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="173"/>
        <source>LOT ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="174"/>
        <source>Expiry Date: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="175"/>
        <source>Sample ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="176"/>
        <source>Result: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="191"/>
        <source>Create image of selected result is failed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailResultViewModel</name>
    <message>
        <location filename="../../viewmodels/measurement/detailresultviewmodel.cpp" line="221"/>
        <source>just printing: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditUser</name>
    <message>
        <location filename="../../qml/EditUser.qml" line="15"/>
        <source>Administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="15"/>
        <source>Lab user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="53"/>
        <source>Edit user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="53"/>
        <source>New user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="63"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="75"/>
        <source>User ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="101"/>
        <source>Password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="126"/>
        <source>Role: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EditUser.qml" line="175"/>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditUserViewModel</name>
    <message>
        <location filename="../../viewmodels/system/edituserviewmodel.cpp" line="111"/>
        <source>Invalid user ID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <location filename="../../qml/EventLog.qml" line="30"/>
        <source>EVENT LOG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EventLog.qml" line="39"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EventLog.qml" line="48"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EventLog.qml" line="59"/>
        <source>Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EventLog.qml" line="66"/>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/EventLog.qml" line="73"/>
        <source>Action</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EventLogViewModel</name>
    <message>
        <location filename="../../viewmodels/system/eventlogviewmodel.cpp" line="53"/>
        <source>Event log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Home</name>
    <message>
        <location filename="../../qml/Home.qml" line="80"/>
        <source>Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Home.qml" line="88"/>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Home.qml" line="96"/>
        <source>Log Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Home.qml" line="122"/>
        <source>START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Home.qml" line="129"/>
        <source>NEW TEST</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoMenu</name>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="32"/>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="43"/>
        <source>IP :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="44"/>
        <source>disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="48"/>
        <source>Device Name :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="53"/>
        <source>Device ID :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="58"/>
        <source>Serial No. :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="63"/>
        <source>ISW ID :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="68"/>
        <source>ISW Version :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="73"/>
        <source>Language Version :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/InfoMenu.qml" line="78"/>
        <source>OS Version :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <location filename="../../qml/Language.qml" line="12"/>
        <source>SELECT Language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LanguageTranslation</name>
    <message>
        <location filename="../languagetranslation.cpp" line="105"/>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <location filename="../../qml/Login.qml" line="29"/>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Login.qml" line="42"/>
        <source>User ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Login.qml" line="66"/>
        <source>Password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Login.qml" line="89"/>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ManageData</name>
    <message>
        <location filename="../../qml/ManageData.qml" line="11"/>
        <source>Manage Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ManageData.qml" line="18"/>
        <source>Delete Methods</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ManageData.qml" line="24"/>
        <source>Delete Event Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ManageData.qml" line="30"/>
        <source>Delete Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ManageData.qml" line="37"/>
        <source>Export Raw Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ManageData.qml" line="43"/>
        <source>Delete Unsent Results</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Network</name>
    <message>
        <location filename="../../qml/Network.qml" line="11"/>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Network.qml" line="28"/>
        <source>DHCP On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Network.qml" line="29"/>
        <source>DHCP Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Network.qml" line="37"/>
        <source>IP address: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Network.qml" line="46"/>
        <source>Subnet mask: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Network.qml" line="55"/>
        <source>Gateway: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotificationPanel</name>
    <message>
        <location filename="../../qml/NotificationPanel.qml" line="51"/>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/NotificationPanel.qml" line="64"/>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrderMode</name>
    <message>
        <location filename="../../qml/OrderMode.qml" line="13"/>
        <source>Cassette Barcode Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/OrderMode.qml" line="23"/>
        <source>No Cassette Barcode Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/OrderMode.qml" line="30"/>
        <source>With Cassette Barcode Check</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrderModeViewModel</name>
    <message>
        <location filename="../../viewmodels/system/ordermodeviewmodel.cpp" line="69"/>
        <source>No Cassette Barcode Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/ordermodeviewmodel.cpp" line="69"/>
        <source>With Cassette Barcode Check</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PatientId</name>
    <message>
        <location filename="../../qml/PatientId.qml" line="18"/>
        <source>ENTER SAMPLE ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="42"/>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="52"/>
        <source>Product ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="59"/>
        <source>LOT-ID: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <location filename="../../qml/Preferences.qml" line="11"/>
        <source>PREFERENCES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Preferences.qml" line="18"/>
        <source>Brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Preferences.qml" line="24"/>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReadBarcode</name>
    <message>
        <location filename="../../qml/ReadBarcode.qml" line="25"/>
        <source>Read Barcode</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewResult</name>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="44"/>
        <source>Unsent RESULTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="44"/>
        <source>SAMPLE RESULTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="56"/>
        <source>Unselect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="56"/>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="69"/>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="77"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="85"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewResult.qml" line="143"/>
        <source>Search for result</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewResultViewModel</name>
    <message>
        <location filename="../../viewmodels/measurement/reviewresultviewmodel.cpp" line="80"/>
        <location filename="../../viewmodels/measurement/reviewresultviewmodel.cpp" line="82"/>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewUser</name>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="43"/>
        <source>User Management</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="54"/>
        <source>Unselect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="54"/>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="67"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="81"/>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="116"/>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ReviewUser.qml" line="116"/>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchBar</name>
    <message>
        <location filename="../../qml/SearchBar.qml" line="55"/>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Security</name>
    <message>
        <location filename="../../qml/Security.qml" line="11"/>
        <source>Security Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Security.qml" line="23"/>
        <source>Enable SSH service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Security.qml" line="24"/>
        <source>Enable Studio interface</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectTest</name>
    <message>
        <location filename="../../qml/SelectTest.qml" line="37"/>
        <source>Select LOT ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/SelectTest.qml" line="37"/>
        <source>Select Method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/SelectTest.qml" line="47"/>
        <source>New LOT-ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/SelectTest.qml" line="47"/>
        <source>New Test</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <location filename="../../qml/Settings.qml" line="11"/>
        <source>SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Settings.qml" line="18"/>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Settings.qml" line="24"/>
        <source>Admin Area</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsForm</name>
    <message>
        <location filename="../../qml/SettingsForm.qml" line="57"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/SettingsForm.qml" line="67"/>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShutDown</name>
    <message>
        <location filename="../../qml/ShutDown.qml" line="14"/>
        <source>Shutdown Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="22"/>
        <source>Device Shutdown:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="31"/>
        <location filename="../../qml/ShutDown.qml" line="53"/>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="31"/>
        <source>30 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="32"/>
        <source>60 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="32"/>
        <source>120 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="45"/>
        <source>User Log Out:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/ShutDown.qml" line="53"/>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <location filename="../../qml/Status.qml" line="12"/>
        <source>STATUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Status.qml" line="20"/>
        <source>Info Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Status.qml" line="26"/>
        <source>Show Event Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Status.qml" line="32"/>
        <source>Temperature Menu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>System</name>
    <message>
        <location filename="../../qml/System.qml" line="11"/>
        <source>SYSTEM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/System.qml" line="18"/>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/System.qml" line="24"/>
        <source>Update Tests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/System.qml" line="30"/>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/System.qml" line="36"/>
        <source>Maintenance</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TempMenu</name>
    <message>
        <location filename="../../qml/TempMenu.qml" line="12"/>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/TempMenu.qml" line="22"/>
        <source>Temperature dongle: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/TempMenu.qml" line="22"/>
        <source>connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/TempMenu.qml" line="22"/>
        <source>disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/TempMenu.qml" line="30"/>
        <source>Current temperature: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Test</name>
    <message>
        <location filename="../../qml/Test.qml" line="30"/>
        <source>INCUBATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Test.qml" line="30"/>
        <source>MEASUREMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Test.qml" line="37"/>
        <source>IN PROGRESS ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateSoftware</name>
    <message>
        <location filename="../../qml/UpdateSoftware.qml" line="54"/>
        <source>DATA TRANSFER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateSoftware.qml" line="55"/>
        <source>RECOGNIZED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateSoftware.qml" line="55"/>
        <source>INSERT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateSoftware.qml" line="62"/>
        <source>IN PROGRESS ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateSoftware.qml" line="62"/>
        <source>USB memory stick</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateSoftwareViewModel</name>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="181"/>
        <source>More than one usb memory stick recognized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="283"/>
        <source>The USB stick has no folder &quot;install&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="285"/>
        <source>The folder &quot;install&quot; on the USB stick holds no update package.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="287"/>
        <source>The folder &quot;install&quot; on the USB stick holds more than one update package.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="289"/>
        <source>The update package is too large.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="291"/>
        <source>The USB stick could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="293"/>
        <source>The instrument has no update key. Call service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="296"/>
        <source>The update package is not signed or is incomplete. Copy it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="298"/>
        <source>The update package is signed by another maker or was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="300"/>
        <source>The update package is damaged or incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="302"/>
        <source>The update package could not be unpacked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="306"/>
        <source>The instrument could not prepare the update. Call service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="322"/>
        <source>An earlier update could not be undone. Call service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="327"/>
        <source>The update could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="346"/>
        <source>An earlier update failed and was undone. Start this update again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../viewmodels/system/updatesoftwareviewmodel.cpp" line="347"/>
        <source>An earlier update ended. Start this update again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateTest</name>
    <message>
        <location filename="../../qml/UpdateTest.qml" line="49"/>
        <source>new Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateTest.qml" line="61"/>
        <source>Unselect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateTest.qml" line="61"/>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateTest.qml" line="74"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/UpdateTest.qml" line="130"/>
        <source>Search for test</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateTestViewModel</name>
    <message>
        <location filename="../../viewmodels/measurement/updatetestviewmodel.cpp" line="80"/>
        <source>Tests</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UsbStickPoll</name>
    <message>
        <location filename="../../viewmodels/system/usbstickpoll.h" line="34"/>
        <source>USB stick removed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../qml/main.qml" line="20"/>
        <source>Main Application</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
