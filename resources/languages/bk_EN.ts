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
<context>
    <name>FirstBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Size color</source>
        <translation>Size color</translation>
    </message>
</context>
<context>
    <name>SecBar</name>
    <message>
        <source>Pen</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>Graphics</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Multi-pen</source>
        <translation>Cooperation</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Recorder</translation>
    </message>
</context>
<context>
    <name>PenSettingsBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select brush color</source>
        <translation>Select brush color</translation>
    </message>
</context>
<context>
    <name>PenWidthBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>BoardView</name>
    <message>
        <source>Open board</source>
        <translation>Open board</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>Select the image to insert</source>
        <translation>Select the image to insert</translation>
    </message>
    <message>
        <source>Image files(*.jpg *.bmp *.png)</source>
        <translation>Image files(*.jpg *.bmp *.png)</translation>
    </message>
    <message>
        <source>Delete Board</source>
        <translation>Delete Board</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this page?</source>
        <translation>Are you sure you want to delete this page?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Remove board failed</source>
        <translation>Remove board failed</translation>
    </message>
    <message>
        <source>you must keep a blackboard</source>
        <translation>you must keep a blackboard</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>Open board file</source>
        <translation>Open board file</translation>
    </message>
    <message>
        <source>Board file(*.pagelist)</source>
        <translation>Board file(*.pagelist)</translation>
    </message>
</context>
</TS>
