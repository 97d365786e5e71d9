<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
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
    <name>main</name>
    <message>
        <location filename="../../qml/main.qml" line="20"/>
        <source>Main Application</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
