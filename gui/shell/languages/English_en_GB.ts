<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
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
    <name>ReadBarcode</name>
    <message>
        <location filename="../../qml/ReadBarcode.qml" line="25"/>
        <source>Read Barcode</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchBar</name>
    <message>
        <location filename="../../qml/SearchBar.qml" line="54"/>
        <source>Continue</source>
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
    <name>main</name>
    <message>
        <location filename="../../qml/main.qml" line="20"/>
        <source>Main Application</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
