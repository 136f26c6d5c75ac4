<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Brasko</source>
        <translation>Brasko</translation>
    </message>
</context>
<context>
    <name>MessageBoxCustom</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VideoApi</name>
    <message>
        <source>Request timeout, please check network connection or IP Settings</source>
        <translation>Request timeout, please check network connection or IP Settings</translation>
    </message>
    <message>
        <source>Server exception, please check device</source>
        <translation>Server exception, please check device</translation>
    </message>
</context>
<context>
    <name>CaptureManager</name>
    <message>
        <source>Error starting recording</source>
        <translation>Recording failed to start</translation>
    </message>
</context>
<context>
    <name>CaptureAudio</name>
    <message>
        <source>Error starting recording</source>
        <translation>Recording failed to start</translation>
    </message>
</context>
<context>
    <name>CaptureVideo</name>
    <message>
        <source>Error starting recording</source>
        <translation>Recording failed to start</translation>
    </message>
</context>
</TS>
