<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Brasko</source>
        <translation>Brasko 教学</translation>
    </message>
</context>
<context>
    <name>MessageBoxCustom</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>VideoApi</name>
    <message>
        <source>Request timeout, please check network connection or IP Settings</source>
        <translation>请求超时，请检查网络连接或IP设置</translation>
    </message>
    <message>
        <source>Server exception, please check device</source>
        <translation>服务器异常，请检查设备</translation>
    </message>
</context>
<context>
    <name>CaptureManager</name>
    <message>
        <source>Error starting recording</source>
        <translation>录制启动失败</translation>
    </message>
</context>
<context>
    <name>CaptureAudio</name>
    <message>
        <source>Error starting recording</source>
        <translation>录制启动失败</translation>
    </message>
</context>
<context>
    <name>CaptureVideo</name>
    <message>
        <source>Error starting recording</source>
        <translation>录制启动失败</translation>
    </message>
</context>
</TS>
