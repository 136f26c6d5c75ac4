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
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>网络错误，请检查网络连接或IP设置</translation>
    </message>
</context>
<context>
    <name>CaptureManager</name>
    <message>
        <source>Error starting recording</source>
        <translation>录制启动失败</translation>
    </message>
    <message>
        <source>对不起，录制发生未知错误，已自动结束录制！</source>
        <translation>对不起，录制发生未知错误，已自动结束录制！</translation>
    </message>
    <message>
        <source>The disk is full: the recording has ended. What was recorded is kept in:
%1</source>
        <translation>磁盘已满，录制已结束。已录制的内容保存在：
%1</translation>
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
    <message>
        <source>Form</source>
        <translation>Form</translation>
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
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select brush color</source>
        <translation>选择画笔颜色</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>PenWidthBar</name>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>BoardView</name>
    <message>
        <source>Shown in part</source>
        <translation>仅显示部分内容</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold more than the board can open at once, or something this version cannot read. To keep their files whole, what you change on them is not saved.</source>
        <translation>以下板书仅显示了部分内容:%1。其内容超出白板一次能打开的范围,或含有此版本无法读取的内容。为保持其文件完整,对这些板书的修改不会被保存。</translation>
    </message>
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
        <translation>图片文件 (*.jpg *.bmp *.png)</translation>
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
    <message>
        <source>Save Board</source>
        <translation>保存板书</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>The disk can hold no more files</source>
        <translation>磁盘无法再容纳更多文件</translation>
    </message>
    <message>
        <source>Your disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>The folder cannot be written</source>
        <translation>文件夹无法写入</translation>
    </message>
    <message>
        <source>The save folder is missing</source>
        <translation>保存文件夹不存在</translation>
    </message>
    <message>
        <source>The disk reports an error</source>
        <translation>磁盘报告错误</translation>
    </message>
    <message>
        <source>Your work could not be saved</source>
        <translation>内容未能保存</translation>
    </message>
    <message>
        <source>Your work could not be saved: there is no room left in %1. Free some room on the disk.</source>
        <translation>内容未能保存:%1 已没有剩余空间。请清理磁盘空间。</translation>
    </message>
    <message>
        <source>Your work could not be saved: the disk of %1 can hold no more files, even with room left. Delete some files on it.</source>
        <translation>内容未能保存:%1 所在的磁盘无法再创建文件(即使仍有剩余空间)。请删除其中的一些文件。</translation>
    </message>
    <message>
        <source>Your work could not be saved: your share of the disk of %1 is used up. Delete some of your files on it.</source>
        <translation>内容未能保存:您在 %1 所在磁盘上的配额已用完。请删除您在其中的一些文件。</translation>
    </message>
    <message>
        <source>Your work could not be saved: %1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</source>
        <translation>内容未能保存:%1 无法写入(磁盘为只读,或您无权写入该文件夹)。请使其可以写入。</translation>
    </message>
    <message>
        <source>Your work could not be saved: %1 is not there (a disk taken away?). Bring it back.</source>
        <translation>内容未能保存:%1 不存在(磁盘是否已被移除?)。请将其重新连接。</translation>
    </message>
    <message>
        <source>Your work could not be saved: the disk of %1 failed to write (%2). Check the disk.</source>
        <translation>内容未能保存:%1 所在的磁盘写入失败(%2)。请检查磁盘。</translation>
    </message>
    <message>
        <source>Your work could not be saved in %1: %2.</source>
        <translation>内容未能保存到 %1:%2。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>A message, then what becomes of the work.</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>Your work is kept and saved again at the next save and when you quit.</source>
        <translation>内容已保留,会在下次保存和退出时再次保存。</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold something this version cannot show: it stays in their files as it is, and what you change on them is saved with it.</source>
        <translation>以下板书仅显示了部分内容:%1。其中有此版本无法显示的内容,它会原样保留在文件中,您对这些板书的修改也会一并保存。</translation>
    </message>
    <message>
        <source>Pages %1 hold more than the board can open at once: their files stay as they are, and what you draw on them is saved as a page of its own after each: %2.</source>
        <translation>以下板书的内容超出白板一次能打开的范围:%1。其文件保持原样,您在上面画的内容会另存为紧随其后的新板书:%2。</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold something this version cannot show, so they stay in the cloud as they are: what you change on them is saved as a new page of the same day, on this computer and in the cloud.</source>
        <translation>以下板书仅显示了部分内容:%1。其中有此版本无法显示的内容,因此云端的这些板书保持原样:您对它们的修改会另存为同一天的新板书,保存在本机和云端。</translation>
    </message>
    <message>
        <source>, </source>
        <comment>Between the names of pages.</comment>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>IPAddrLineEdit</name>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>VirtualKeyBoard</name>
    <message>
        <source>Virtual keyboard</source>
        <translation>虚拟键盘</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>`</source>
        <translation>`</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>=</source>
        <translation>=</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>q</source>
        <translation>q</translation>
    </message>
    <message>
        <source>w</source>
        <translation>w</translation>
    </message>
    <message>
        <source>e</source>
        <translation>e</translation>
    </message>
    <message>
        <source>r</source>
        <translation>r</translation>
    </message>
    <message>
        <source>t</source>
        <translation>t</translation>
    </message>
    <message>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <source>u</source>
        <translation>u</translation>
    </message>
    <message>
        <source>i</source>
        <translation>i</translation>
    </message>
    <message>
        <source>o</source>
        <translation>o</translation>
    </message>
    <message>
        <source>p</source>
        <translation>p</translation>
    </message>
    <message>
        <source>[</source>
        <translation>[</translation>
    </message>
    <message>
        <source>]</source>
        <translation>]</translation>
    </message>
    <message>
        <source>\</source>
        <translation>\</translation>
    </message>
    <message>
        <source>Caps</source>
        <translation>Caps</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>d</source>
        <translation>d</translation>
    </message>
    <message>
        <source>f</source>
        <translation>f</translation>
    </message>
    <message>
        <source>g</source>
        <translation>g</translation>
    </message>
    <message>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <source>j</source>
        <translation>j</translation>
    </message>
    <message>
        <source>k</source>
        <translation>k</translation>
    </message>
    <message>
        <source>l</source>
        <translation>l</translation>
    </message>
    <message>
        <source>;</source>
        <translation>;</translation>
    </message>
    <message>
        <source>'</source>
        <translation>'</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>z</source>
        <translation>z</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>c</source>
        <translation>c</translation>
    </message>
    <message>
        <source>v</source>
        <translation>v</translation>
    </message>
    <message>
        <source>b</source>
        <translation>b</translation>
    </message>
    <message>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
    <message>
        <source>Fn</source>
        <translation>Fn</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Win</source>
        <translation>Win</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>~</source>
        <translation>~</translation>
    </message>
    <message>
        <source>!</source>
        <translation>!</translation>
    </message>
    <message>
        <source>@</source>
        <translation>@</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>$</source>
        <translation>$</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>^</source>
        <translation>^</translation>
    </message>
    <message>
        <source>&amp;&amp;</source>
        <translation>&amp;&amp;</translation>
    </message>
    <message>
        <source>*</source>
        <translation>*</translation>
    </message>
    <message>
        <source>(</source>
        <translation>(</translation>
    </message>
    <message>
        <source>)</source>
        <translation>)</translation>
    </message>
    <message>
        <source>_</source>
        <translation>_</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>{</source>
        <translation>{</translation>
    </message>
    <message>
        <source>}</source>
        <translation>}</translation>
    </message>
    <message>
        <source>|</source>
        <translation>|</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>"</source>
        <translation>"</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>J</source>
        <translation>J</translation>
    </message>
    <message>
        <source>K</source>
        <translation>K</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>O</source>
        <translation>O</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>U</source>
        <translation>U</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
</context>
<context>
    <name>SettingsWidget</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>语言:</translation>
    </message>
    <message>
        <source>Automatic startup at startup Brasko</source>
        <translation>开机时自动启动Brasko</translation>
    </message>
    <message>
        <source>Training</source>
        <translation>实训端</translation>
    </message>
    <message>
        <source>* please ensure the same IP as the training equipment</source>
        <translation>  * 请确保与实训设备设置相同IP</translation>
    </message>
    <message>
        <source>Student Group</source>
        <translation>学生分组</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>File save to:</source>
        <translation>文件保存到:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>AboutWidget</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>关于我们</translation>
    </message>
    <message>
        <source>Welcome to visit our website </source>
        <translation>欢迎访问我们的网站 </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Check Update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Upgraded to the latest version</source>
        <translation>已经是最新版本</translation>
    </message>
    <message>
        <source>Copyright © Brasko. All rights reserved.</source>
        <translation>Copyright © Brasko 版权所有</translation>
    </message>
    <message>
        <source>Brasko</source>
        <translation>Brasko</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Downloading update package...</source>
        <translation>正在下载更新包...</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>UpdaterTooltip</name>
    <message>
        <source>Update notice</source>
        <translation>更新提示</translation>
    </message>
    <message>
        <source>Brasko已更新</source>
        <translation>Brasko已更新</translation>
    </message>
    <message>
        <source>更新提示</source>
        <translation>更新提示</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>更新提示</translation>
    </message>
</context>
<context>
    <name>CameraPlayerScene</name>
    <message>
        <source>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Opening the camera...&lt;/font&gt;</source>
        <translation>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;正在打开摄像头...&lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Open camera failed...&lt;/font&gt;</source>
        <translation>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;打开摄像头失败...&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>CameraPlayerBtn</name>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>WebEngineView</name>
    <message>
        <source>Cloud Disk</source>
        <translation>云盘</translation>
    </message>
    <message>
        <source>  Cloud disk</source>
        <translation>  云盘</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>退出登录</translation>
    </message>
</context>
<context>
    <name>WebView</name>
    <message>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source> is download successed</source>
        <translation> 下载成功</translation>
    </message>
    <message>
        <source> download failed</source>
        <translation> 下载失败</translation>
    </message>
</context>
<context>
    <name>VLCGroupingPlayer</name>
    <message>
        <source>Hard loading...</source>
        <translation>努力加载中...</translation>
    </message>
    <message>
        <source>Player error...</source>
        <translation>播放器错误...</translation>
    </message>
</context>
<context>
    <name>GroupingEmptyWidget</name>
    <message>
        <source>No signal...</source>
        <translation>无信号...</translation>
    </message>
</context>
<context>
    <name>VLCRecordPlayer</name>
    <message>
        <source>This video cannot be played.</source>
        <translation>该视频无法播放。</translation>
    </message>
    <message>
        <source>This video is damaged: it cannot be played to its end.</source>
        <translation>该视频文件已损坏，无法播放到结尾。</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>VideoWidget</name>
    <message>
        <source>Playing: </source>
        <translation>正在播放：</translation>
    </message>
    <message>
        <source>00:00</source>
        <translation>00:00</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
    <message>
        <source>The live URL is empty. Please check the device or network.</source>
        <translation>直播地址为空，请检查设备或网络。</translation>
    </message>
    <message>
        <source>This video is damaged: it cannot be played to its end.</source>
        <translation>该视频文件已损坏，无法播放到结尾。</translation>
    </message>
</context>
<context>
    <name>DecodeThread</name>
    <message>
        <source>Hard loading...</source>
        <translation>努力加载中...</translation>
    </message>
</context>
<context>
    <name>StartBar</name>
    <message>
        <source>Open annotation</source>
        <translation>打开批注</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>打开视频</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>You have not logged in yet</source>
        <translation>你还未登录账号</translation>
    </message>
    <message>
        <source>The video recorded after login does not need to be copied and automatically synchronized to 
your cloud disk account, you can enjoy online viewing and one-click sharing.</source>
        <translation>登录后录制的视频无需拷贝并自动同步到您的云盘账号，可享受在线观看、一键分享.</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录制</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>立即登录</translation>
    </message>
    <message>
        <source>Microphone is not connected</source>
        <translation>麦克风未连接</translation>
    </message>
    <message>
        <source>Cannot record teaching audio when recording continues</source>
        <translation>继续录制则无法录制教学音频</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续录制</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>ExpandBar</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>展台</translation>
    </message>
    <message>
        <source>Training</source>
        <translation>实训</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>录屏</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>批注</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>MarkViewToolBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>MultiPenToolBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>MultiPenWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>TrainingBar</name>
    <message>
        <source>示范教学</source>
        <translation>示范教学</translation>
    </message>
    <message>
        <source>教学回看</source>
        <translation>教学回看</translation>
    </message>
    <message>
        <source>分组实操</source>
        <translation>分组实操</translation>
    </message>
    <message>
        <source>实操回看</source>
        <translation>实操回看</translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>视频文件</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>ViewRecordBtnWidget</name>
    <message>
        <source> 录制</source>
        <translation> 录制</translation>
    </message>
    <message>
        <source> 退出</source>
        <translation> 退出</translation>
    </message>
    <message>
        <source> 暂停</source>
        <translation> 暂停</translation>
    </message>
    <message>
        <source> 结束</source>
        <translation> 结束</translation>
    </message>
    <message>
        <source> 拷贝</source>
        <translation> 拷贝</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source> pause</source>
        <translation> 暂停</translation>
    </message>
    <message>
        <source> continue</source>
        <translation> 继续</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>DemosView</name>
    <message>
        <source>Hard loading...</source>
        <translation>努力加载中...</translation>
    </message>
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>网络错误，请检查网络连接或IP设置</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>End of recording reminder</source>
        <translation>结束录制提醒</translation>
    </message>
    <message>
        <source>You are in recording now. Please end recording first</source>
        <translation>正在录制中，请先结束录制</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>结束录制</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>GroupingView</name>
    <message>
        <source>teacher</source>
        <translation>老师</translation>
    </message>
    <message>
        <source>student 1</source>
        <translation>学生一组</translation>
    </message>
    <message>
        <source>student 2</source>
        <translation>学生二组</translation>
    </message>
    <message>
        <source>student 3</source>
        <translation>学生三组</translation>
    </message>
    <message>
        <source>Hard loading...</source>
        <translation>努力加载中...</translation>
    </message>
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>网络错误，请检查网络连接或IP设置</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>End of recording reminder</source>
        <translation>结束录制提醒</translation>
    </message>
    <message>
        <source>You are in recording now. Please end recording first</source>
        <translation>正在录制中，请先结束录制</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>结束录制</translation>
    </message>
</context>
<context>
    <name>BoardListWidget</name>
    <message>
        <source>login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>View my board files after login</source>
        <translation>登录后查看我的板书</translation>
    </message>
    <message>
        <source> 选择日期</source>
        <translation> 选择日期</translation>
    </message>
    <message>
        <source>我的</source>
        <translation>我的</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>本地</translation>
    </message>
    <message>
        <source>Select date</source>
        <translation>选择日期</translation>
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
        <source>The cloud has not given this page's number, so it cannot be deleted here.</source>
        <translation>云端尚未给出这个板书的编号,无法在这里删除。</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
</context>
<context>
    <name>CloudDayBox</name>
    <message>
        <source>Too much for one day</source>
        <translation>一天的内容太多</translation>
    </message>
    <message>
        <source>Not enough room on the disk</source>
        <translation>磁盘空间不足</translation>
    </message>
    <message>
        <source>Too few files fit on the disk</source>
        <translation>磁盘可容纳的文件太少</translation>
    </message>
    <message>
        <source>Your disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>The folder cannot be written</source>
        <translation>文件夹无法写入</translation>
    </message>
    <message>
        <source>The save folder is missing</source>
        <translation>保存文件夹不存在</translation>
    </message>
    <message>
        <source>The disk reports an error</source>
        <translation>磁盘报告错误</translation>
    </message>
    <message>
        <source>The pages could not be downloaded</source>
        <translation>板书未能下载</translation>
    </message>
    <message>
        <source>they hold more than %1 files, more than one day may bring.</source>
        <translation>其中的文件超过 %1 个,超出一天所能下载的数量。</translation>
    </message>
    <message>
        <source>they take more than %1 MB, more than one day may bring.</source>
        <translation>其大小超过 %1 MB,超出一天所能下载的大小。</translation>
    </message>
    <message>
        <source>there is not enough room left in %1, where some is kept free for your own work. Free some room on the disk.</source>
        <translation>%1 没有足够的剩余空间,其中一部分空间为您自己的内容保留。请清理磁盘空间。</translation>
    </message>
    <message>
        <source>the disk of %1 can hold too few more files, and some are kept free for your own work. Delete some files on it.</source>
        <translation>%1 所在磁盘能再容纳的文件太少,其中一部分为您自己的内容保留。请删除其中的一些文件。</translation>
    </message>
    <message>
        <source>your share of the disk of %1 is used up. Delete some of your files on it.</source>
        <translation>您在 %1 所在磁盘的配额已用完。请删除您在其中的一些文件。</translation>
    </message>
    <message>
        <source>%1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</source>
        <translation>%1 无法写入(只读磁盘,或您无权写入的文件夹)。请使其可写。</translation>
    </message>
    <message>
        <source>%1 is not there (a disk taken away?). Bring it back.</source>
        <translation>%1 不存在(磁盘被拔出了?)。请将其恢复。</translation>
    </message>
    <message>
        <source>the disk of %1 failed to write (%2). Check the disk.</source>
        <translation>%1 所在磁盘写入失败(%2)。请检查磁盘。</translation>
    </message>
    <message>
        <source>%1 could not be written (%2).</source>
        <translation>%1 无法写入(%2)。</translation>
    </message>
    <message>
        <source>The cloud pages of %1 were not downloaded: %2 What had come of them was removed; your own pages are untouched.</source>
        <translation>%1 的云端板书未能下载:%2已下载的部分已删除,您自己的板书未受影响。</translation>
    </message>
    <message>
        <source>Open cloud board</source>
        <translation>打开云端板书</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
</context>
<context>
    <name>BoardListCalendar</name>
    <message>
        <source>Now</source>
        <translation>今</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1年%2月</translation>
    </message>
</context>
<context>
    <name>ScreenRecordWidget</name>
    <message>
        <source>Recording teaching completed, Blackboard is syncing</source>
        <translation>录制教学完成，板书正在同步</translation>
    </message>
    <message>
        <source>Recording teaching completed, Please rest properly</source>
        <translation>录制教学已满两小时，请适当休息</translation>
    </message>
    <message>
        <source>Recording teaching completed</source>
        <translation>录制教学完成</translation>
    </message>
    <message>
        <source>The video file is saved in:
</source>
        <translation>视频文件保存在：
</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录制</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Microphone disconnected</source>
        <translation>麦克风已断开</translation>
    </message>
    <message>
        <source>Recording video has ended, please check if microphone is connected</source>
        <translation>录制已结束，请检查麦克风是否已连接</translation>
    </message>
</context>
<context>
    <name>ThreeSecCountdown</name>
    <message>
        <source>即将进入录制</source>
        <translation>即将进入录制</translation>
    </message>
</context>
<context>
    <name>EndRecordLoading</name>
    <message>
        <source>Saving</source>
        <translation>正在保存中</translation>
    </message>
</context>
<context>
    <name>ReviewDemosRecord</name>
    <message>
        <source>Review</source>
        <translation>教学回看</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>ReviewGroupingRecord</name>
    <message>
        <source>Examine</source>
        <translation>实操回看</translation>
    </message>
    <message>
        <source>教师</source>
        <translation>教师</translation>
    </message>
    <message>
        <source>学生分组1</source>
        <translation>学生分组1</translation>
    </message>
    <message>
        <source>学生分组2</source>
        <translation>学生分组2</translation>
    </message>
    <message>
        <source>学生分组3</source>
        <translation>学生分组3</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
</context>
<context>
    <name>VideoFileListWidget</name>
    <message>
        <source>There is no file at present</source>
        <translation>暂时没有文件</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>VideoFileListItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>CustomCalendarWidget</name>
    <message>
        <source>The current date: %1</source>
        <translation>当前时间： %1</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1年%2月</translation>
    </message>
</context>
<context>
    <name>UDiskInfoView</name>
    <message>
        <source>available</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>, </source>
        <translation>， </translation>
    </message>
    <message>
        <source>total</source>
        <translation>共</translation>
    </message>
    <message>
        <source>Unknown size</source>
        <translation>容量未知</translation>
    </message>
</context>
<context>
    <name>VideoFileView</name>
    <message>
        <source>示范教学</source>
        <translation>示范教学</translation>
    </message>
    <message>
        <source>分组实操</source>
        <translation>分组实操</translation>
    </message>
    <message>
        <source>教师</source>
        <translation>教师</translation>
    </message>
    <message>
        <source>学生分组1</source>
        <translation>学生分组1</translation>
    </message>
    <message>
        <source>学生分组2</source>
        <translation>学生分组2</translation>
    </message>
    <message>
        <source>学生分组3</source>
        <translation>学生分组3</translation>
    </message>
    <message>
        <source>Hard loading...</source>
        <translation>努力加载中...</translation>
    </message>
    <message>
        <source>All Video Files &gt;</source>
        <translation>全部视频文件 &gt;</translation>
    </message>
    <message>
        <source>请选择需要拷贝的文件</source>
        <translation>请选择需要拷贝的文件</translation>
    </message>
    <message>
        <source>Demos</source>
        <translation>示范教学</translation>
    </message>
    <message>
        <source>Practice</source>
        <translation>分组实操</translation>
    </message>
    <message>
        <source>Teacher</source>
        <translation>教师</translation>
    </message>
    <message>
        <source>Student group one</source>
        <translation>学生分组1</translation>
    </message>
    <message>
        <source>Student group two</source>
        <translation>学生分组2</translation>
    </message>
    <message>
        <source>Student group three</source>
        <translation>学生分组3</translation>
    </message>
    <message>
        <source>There is no file at present</source>
        <translation>暂时没有文件</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>File copying</source>
        <translation>文件拷贝中</translation>
    </message>
    <message>
        <source>There are files being copied, please wait and try again</source>
        <translation>还有文件正在拷贝中，请等待结束后重试</translation>
    </message>
    <message>
        <source>No USB device</source>
        <translation>无USB设备</translation>
    </message>
    <message>
        <source>No USB device found, please check if the USB is inserted</source>
        <translation>未找到USB设备，请检查USB是否插入</translation>
    </message>
    <message>
        <source>Please select a folder or file</source>
        <translation>请选择文件夹或者文件</translation>
    </message>
    <message>
        <source>There are no files in the folder of your choice</source>
        <translation>您选择的文件夹中没有文件</translation>
    </message>
    <message>
        <source>Copy failed</source>
        <translation>拷贝失败</translation>
    </message>
    <message>
        <source>U disk is out of memory, please try again after cleaning</source>
        <translation>U盘内存不足，请清理后再试吧</translation>
    </message>
    <message>
        <source>The device listed a file that cannot be copied</source>
        <translation>设备列出的文件无法拷贝</translation>
    </message>
</context>
<context>
    <name>DownLoadFileProcessView</name>
    <message>
        <source>正在拷贝</source>
        <translation>正在拷贝</translation>
    </message>
    <message>
        <source>总进度</source>
        <translation>总进度</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>后台拷贝</source>
        <translation>后台拷贝</translation>
    </message>
    <message>
        <source>Demos</source>
        <translation>示范教学</translation>
    </message>
    <message>
        <source>Practice</source>
        <translation>分组实操</translation>
    </message>
    <message>
        <source>Teacher</source>
        <translation>教师</translation>
    </message>
    <message>
        <source>Student group one</source>
        <translation>学生分组1</translation>
    </message>
    <message>
        <source>Student group two</source>
        <translation>学生分组2</translation>
    </message>
    <message>
        <source>Student group three</source>
        <translation>学生分组3</translation>
    </message>
    <message>
        <source>Copying to</source>
        <translation>拷贝到</translation>
    </message>
    <message>
        <source>For the rest of</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <source>The remaining items</source>
        <translation>剩余项目</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Exit copy</source>
        <translation>退出拷贝</translation>
    </message>
    <message>
        <source>Exit will not be able to continue transferring files. Are you sure you want to exit?</source>
        <translation>退出将无法继续传输文件，确定退出吗？</translation>
    </message>
    <message>
        <source>Determine</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Copy failed</source>
        <translation>拷贝失败</translation>
    </message>
    <message>
        <source>The recording day is not valid</source>
        <translation>录制日期无效</translation>
    </message>
    <message>
        <source>The device listed a file that cannot be copied</source>
        <translation>设备列出的文件无法拷贝</translation>
    </message>
    <message>
        <source>There is nothing to copy</source>
        <translation>没有可拷贝的文件</translation>
    </message>
    <message>
        <source>No USB device found, please check if the USB is inserted</source>
        <translation>未找到USB设备，请检查USB是否插入</translation>
    </message>
    <message>
        <source>U disk is out of memory, please try again after cleaning</source>
        <translation>U盘内存不足，请清理后再试吧</translation>
    </message>
    <message>
        <source>There is not enough space on this computer</source>
        <translation>本机磁盘空间不足</translation>
    </message>
    <message>
        <source>Download failed, please check the device</source>
        <translation>下载失败，请检查设备</translation>
    </message>
    <message>
        <source>The USB stick was removed</source>
        <translation>U盘已被拔出</translation>
    </message>
    <message>
        <source>Copying to the USB stick failed</source>
        <translation>拷贝到U盘失败</translation>
    </message>
    <message>
        <source>A folder on the USB stick is a link: the copy stopped. Please remove the link and try again</source>
        <translation>U盘上的文件夹是一个链接，拷贝已停止。请删除该链接后再试</translation>
    </message>
</context>
<context>
    <name>RegistrarLauncher</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Screen recording is not available</source>
        <translation>屏幕录制不可用</translation>
    </message>
    <message>
        <source>The screen capture source is missing and could not be registered.</source>
        <translation>屏幕采集源缺失且无法注册。</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>FolderOpener</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>The folder could not be opened</source>
        <translation>无法打开文件夹</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>RefusedServiceNotice</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>A service was not used</source>
        <translation>未使用本机服务</translation>
    </message>
    <message>
        <source>Brasko sent nothing to the service at %1 on this computer: it is not proven to be yours (a program of another account may listen there). Your work is kept and goes out once the service is yours; start Brasko with its start script to have its own services.</source>
        <translation>Brasko 没有向本机 %1 上的服务发送任何内容：无法证明该服务属于您（可能有其他账户的程序在该处监听）。您的内容已保留，待该服务属于您时再发送；请用 Brasko 的启动脚本启动，以使用它自己的服务。</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>SingleInstanceApplication</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Brasko cannot start</source>
        <translation>Brasko 无法启动</translation>
    </message>
    <message>
        <source>Brasko cannot tell whether it already runs for you on this folder: the channel it asks cannot be used (%1). Close the program that holds it and start Brasko again.</source>
        <translation>Brasko 无法确定它是否已为您在此文件夹上运行：它询问的通道无法使用（%1）。请关闭占用它的程序，然后重新启动 Brasko。</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>a program of user %1 answers on it</source>
        <translation>用户 %1 的程序在该通道上应答</translation>
    </message>
    <message>
        <source>an earlier start of Brasko holds it, but does not answer</source>
        <translation>之前启动的 Brasko 占用着它，但没有应答</translation>
    </message>
    <message>
        <source>it cannot be made: %1</source>
        <translation>无法建立该通道：%1</translation>
    </message>
</context>
<context>
    <name>ResizeablePixmapItem</name>
    <message>
        <source>Insert picture</source>
        <translation>插入图片</translation>
    </message>
    <message>
        <source>Picture not inserted</source>
        <translation>图片未插入</translation>
    </message>
    <message>
        <source>%1 is not put on the page: it is larger than the board opens, takes too long to open, or is not a JPEG, PNG, BMP or GIF picture. The file itself is not changed.</source>
        <translation>%1 未插入页面:图片超出白板能打开的大小、打开耗时过长,或不是 JPEG、PNG、BMP、GIF 图片。文件本身没有改动。</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>This picture cannot be shown</source>
        <translation>此图片无法显示</translation>
    </message>
</context>
<context>
    <name>HeldWorkBoxes</name>
    <message>
        <source>, </source>
        <comment>Between the names of held work.</comment>
        <translation>、</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>板书 %1</translation>
    </message>
    <message>
        <source>the page list of %1</source>
        <translation>%1 的板书列表</translation>
    </message>
    <message>
        <source>the screen mark of %1</source>
        <translation>%1 的批注</translation>
    </message>
    <message>
        <source>Go back and free some room, and it is saved where it belongs. If you quit now, it is lost.</source>
        <translation>返回并清理出空间后,内容会保存到原处。如果现在退出,这些内容将会丢失。</translation>
    </message>
    <message>
        <source>Go back and free some room, and it is saved where it belongs. If you quit now, it is kept in %1 and brought back at the next start.</source>
        <translation>返回并清理出空间后,内容会保存到原处。如果现在退出,内容会暂存在 %1,下次启动时恢复。</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <comment>The cause, what is not saved, and the choice.</comment>
        <translation>%1%2%3</translation>
    </message>
    <message>
        <source>Not saved yet: %1.</source>
        <translation>尚未保存:%1。</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>screen marks (%1)</source>
        <translation>批注(%1 张)</translation>
    </message>
    <message>
        <source>What could not be saved at the last quit was kept in %1 and is back in its place: %2.</source>
        <translation>上次退出时未能保存的内容曾暂存在 %1,现已恢复到原处:%2。</translation>
    </message>
    <message>
        <source>Page %1 was saved again since, so what was kept of it is back as page %2.</source>
        <translation>板书 %1 此后已被再次保存,因此暂存的内容已恢复为新板书 %2。</translation>
    </message>
    <message>
        <source>Some of it still cannot be written (%1): it stays in %2 and is brought back at the next start.</source>
        <translation>部分内容仍无法写入(%1):它会继续暂存在 %2,下次启动时恢复。</translation>
    </message>
    <message>
        <source>Save Board</source>
        <translation>保存板书</translation>
    </message>
    <message>
        <source>Your work is back</source>
        <translation>内容已恢复</translation>
    </message>
    <message>
        <source>Your work is kept</source>
        <translation>内容已暂存</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
</context>
</TS>
