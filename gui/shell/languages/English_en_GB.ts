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
    <name>LanguageTranslation</name>
    <message>
        <location filename="../languagetranslation.cpp" line="104"/>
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
        <location filename="../../qml/Login.qml" line="65"/>
        <source>Password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/Login.qml" line="87"/>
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
    <name>main</name>
    <message>
        <location filename="../../qml/main.qml" line="20"/>
        <source>Main Application</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
