<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>NotificationTable</name>
    <message>
        <source>SELECT Language</source>
        <translation>WYBIERZ JĘZYK</translation>
    </message>
</context>
</TS>
