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
<context>
    <name>FirstBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>主菜单</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Size color</source>
        <translation>大小颜色</translation>
    </message>
</context>
<context>
    <name>SecBar</name>
    <message>
        <source>Pen</source>
        <translation>笔</translation>
    </message>
    <message>
        <source>Graphics</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Multi-pen</source>
        <translation>协作</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>板书</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>样式</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录屏</translation>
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
        <translation>选择画笔颜色</translation>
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
        <translation>打开板书</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>笔</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>橡皮擦</translation>
    </message>
    <message>
        <source>Select the image to insert</source>
        <translation>选择要插入的图片</translation>
    </message>
    <message>
        <source>Image files(*.jpg *.bmp *.png)</source>
        <translation>Image files(*.jpg *.bmp *.png)</translation>
    </message>
    <message>
        <source>Delete Board</source>
        <translation>删除板书</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this page?</source>
        <translation>您确定要删除这个板书吗?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Remove board failed</source>
        <translation>删除板书失败</translation>
    </message>
    <message>
        <source>you must keep a blackboard</source>
        <translation>您必须保留一张板书</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Open board file</source>
        <translation>打开板书文件</translation>
    </message>
    <message>
        <source>Board file(*.pagelist)</source>
        <translation>板书文件(*.pagelist)</translation>
    </message>
</context>
</TS>
