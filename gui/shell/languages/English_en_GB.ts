<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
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
    <name>DetailResult</name>
    <message>
        <location filename="../../qml/DetailResult.qml" line="51"/>
        <location filename="../../qml/DetailResult.qml" line="172"/>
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
        <location filename="../../qml/DetailResult.qml" line="160"/>
        <source>Load print template is failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="165"/>
        <source>Device ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="166"/>
        <source>Device Name: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="167"/>
        <source>Serial No.: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="168"/>
        <source>User ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="169"/>
        <source>RunNo.: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="170"/>
        <source>Date : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="171"/>
        <source>Test Name: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="173"/>
        <source>Temperature: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="174"/>
        <source>LOT ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="175"/>
        <source>Expiry Date: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="176"/>
        <source>Sample ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="177"/>
        <source>Result: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/DetailResult.qml" line="183"/>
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
    <name>PatientId</name>
    <message>
        <location filename="../../qml/PatientId.qml" line="18"/>
        <source>ENTER SAMPLE ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="40"/>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="50"/>
        <source>Product ID: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../qml/PatientId.qml" line="57"/>
        <source>LOT-ID: </source>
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
    <name>main</name>
    <message>
        <location filename="../../qml/main.qml" line="20"/>
        <source>Main Application</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
