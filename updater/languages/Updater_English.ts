<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../mainwindow.ui" line="14"/>
        <source>Updater</source>
        <translation>Updater</translation>
    </message>
    <message>
        <location filename="../mainwindow.ui" line="95"/>
        <source>Update in progress ...</source>
        <translation>Update in progress ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.ui" line="124"/>
        <source>Do not power off device</source>
        <translation>Do not power off device</translation>
    </message>
    <message>
        <location filename="../mainwindow.ui" line="158"/>
        <source>loading</source>
        <translation>loading</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="137"/>
        <source>Start in progress ...</source>
        <translation>Start in progress ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="138"/>
        <source>Do not power off the device</source>
        <translation>Do not power off the device</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="140"/>
        <location filename="../mainwindow.cpp" line="220"/>
        <source>Stop application</source>
        <translation>Stop application</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="142"/>
        <source>Read file %1</source>
        <translation>Read file %1</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="145"/>
        <source>Start failed ...</source>
        <translation>Start failed ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="146"/>
        <source>Error: Could not load file %1</source>
        <translation>Error: Could not load file %1</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="39"/>
        <source>Error: %1 holds a CR without LF</source>
        <translation>Error: %1 holds a CR without LF</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="41"/>
        <source>Error: %1 is not 8-bit text</source>
        <translation>Error: %1 is not 8-bit text</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="43"/>
        <source>Error: first line of %1 too long</source>
        <translation>Error: first line of %1 too long</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="152"/>
        <location filename="../mainwindow.cpp" line="190"/>
        <location filename="../mainwindow.cpp" line="253"/>
        <source>Application will be restarted</source>
        <translation>Application will be restarted</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="179"/>
        <source>%1 %2 waiting ...</source>
        <translation>%1 %2 waiting ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="180"/>
        <source>Waiting for another update to end</source>
        <translation>Waiting for another update to end</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="198"/>
        <source>An earlier update was cut short and is undone</source>
        <translation>An earlier update was cut short and is undone</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="201"/>
        <source>An earlier update could not be undone</source>
        <translation>An earlier update could not be undone</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="204"/>
        <source>An earlier update is not reported yet</source>
        <translation>An earlier update is not reported yet</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="215"/>
        <source>Error: No room left on the data partition</source>
        <translation>Error: No room left on the data partition</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="216"/>
        <source>Error: Could not reach the update record</source>
        <translation>Error: Could not reach the update record</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="296"/>
        <source>%1 %2&lt;br/&gt;in progress ...</source>
        <translation>%1 %2&lt;br/&gt;in progress ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="244"/>
        <source>%1 %2 failed ...</source>
        <translation>%1 %2 failed ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="247"/>
        <source>Rollback started</source>
        <translation>Rollback started</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="254"/>
        <source>Instrument will be restarted</source>
        <translation>Instrument will be restarted</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="255"/>
        <source>Instrument will shutdown</source>
        <translation>Instrument will shutdown</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="189"/>
        <source>%1 %2 not started ...</source>
        <translation>%1 %2 not started ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="193"/>
        <source>Another update is running</source>
        <translation>Another update is running</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="149"/>
        <location filename="../mainwindow.cpp" line="194"/>
        <source>The other update goes on</source>
        <translation>The other update goes on</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="322"/>
        <source>Rollback failed</source>
        <translation>Rollback failed</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="323"/>
        <source>%1 %2 successfully done ...</source>
        <translation>%1 %2 successfully done ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="324"/>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="345"/>
        <source>Restart application ...</source>
        <translation>Restart application ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="349"/>
        <source>Restart instrument ...</source>
        <translation>Restart instrument ...</translation>
    </message>
    <message>
        <location filename="../mainwindow.cpp" line="353"/>
        <source>Shutdown instrument ...</source>
        <translation>Shutdown instrument ...</translation>
    </message>
</context>
<context>
    <name>Update</name>
    <message>
        <location filename="../update.cpp" line="50"/>
        <source>Error: Version mismatch</source>
        <translation>Error: Version mismatch</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="53"/>
        <source>Error: backup failed</source>
        <translation>Error: backup failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="54"/>
        <source>Error: execshell failed</source>
        <translation>Error: execshell failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="55"/>
        <source>Error: dos2unix failed</source>
        <translation>Error: dos2unix failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="56"/>
        <source>Error: mkdir failed</source>
        <translation>Error: mkdir failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="57"/>
        <source>Error: rm failed</source>
        <translation>Error: rm failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="58"/>
        <source>Error: link failed</source>
        <translation>Error: link failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="59"/>
        <source>Error: mode failed</source>
        <translation>Error: mode failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="60"/>
        <source>Error: opkg failed</source>
        <translation>Error: opkg failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="61"/>
        <source>Error: copy failed</source>
        <translation>Error: copy failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="62"/>
        <source>Error: unpack failed</source>
        <translation>Error: unpack failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="63"/>
        <source>Error: pack failed</source>
        <translation>Error: pack failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="64"/>
        <source>Error: bootlogo failed</source>
        <translation>Error: bootlogo failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="65"/>
        <source>Error: updatekey failed</source>
        <translation>Error: updatekey failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="66"/>
        <source>Error: removekey failed</source>
        <translation>Error: removekey failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="67"/>
        <source>Error: system control failed</source>
        <translation>Error: system control failed</translation>
    </message>
    <message>
        <location filename="../update.cpp" line="68"/>
        <source>Error: journal control failed</source>
        <translation>Error: journal control failed</translation>
    </message>
</context>
</TS>
