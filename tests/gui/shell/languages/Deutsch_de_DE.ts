<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>SPRACHE WÄHLEN</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>SELECT Language</source>
        <translation>SPRACHE WÄHLEN</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
</context>
</TS>
