<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_AT">
<context>
    <name>LanguageTranslation</name>
    <message>
        <source>English</source>
        <translation>Deutsch</translation>
    </message>
</context>
<context>
    <name>NotificationTable</name>
    <message>
        <source>SELECT Language</source>
        <translation>SPRACHE AUSWÄHLEN</translation>
    </message>
</context>
</TS>
