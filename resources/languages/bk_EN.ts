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
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>Network error, please check network connection or IP Settings</translation>
    </message>
</context>
<context>
    <name>CaptureManager</name>
    <message>
        <source>Error starting recording</source>
        <translation>Recording failed to start</translation>
    </message>
    <message>
        <source>对不起，录制发生未知错误，已自动结束录制！</source>
        <translation>Sorry, an unknown error occurred while recording: the recording has ended.</translation>
    </message>
    <message>
        <source>The disk is full: the recording has ended. What was recorded is kept in:
%1</source>
        <translation>The disk is full: the recording has ended. What was recorded is kept in:
%1</translation>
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
    <message>
        <source>Form</source>
        <translation>Form</translation>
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
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select brush color</source>
        <translation>Select brush color</translation>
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
        <translation>Shown in part</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold more than the board can open at once, or something this version cannot read. To keep their files whole, what you change on them is not saved.</source>
        <translation>Pages shown in part: %1. They hold more than the board can open at once, or something this version cannot read. To keep their files whole, what you change on them is not saved.</translation>
    </message>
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
        <translation>Image files (*.jpg *.bmp *.png)</translation>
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
    <message>
        <source>Save Board</source>
        <translation>Save Board</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>The disk can hold no more files</source>
        <translation>The disk can hold no more files</translation>
    </message>
    <message>
        <source>Your disk quota is used up</source>
        <translation>Your disk quota is used up</translation>
    </message>
    <message>
        <source>The folder cannot be written</source>
        <translation>The folder cannot be written</translation>
    </message>
    <message>
        <source>The save folder is missing</source>
        <translation>The save folder is missing</translation>
    </message>
    <message>
        <source>The disk reports an error</source>
        <translation>The disk reports an error</translation>
    </message>
    <message>
        <source>Your work could not be saved</source>
        <translation>Your work could not be saved</translation>
    </message>
    <message>
        <source>Your work could not be saved: there is no room left in %1. Free some room on the disk.</source>
        <translation>Your work could not be saved: there is no room left in %1. Free some room on the disk.</translation>
    </message>
    <message>
        <source>Your work could not be saved: the disk of %1 can hold no more files, even with room left. Delete some files on it.</source>
        <translation>Your work could not be saved: the disk of %1 can hold no more files, even with room left. Delete some files on it.</translation>
    </message>
    <message>
        <source>Your work could not be saved: your share of the disk of %1 is used up. Delete some of your files on it.</source>
        <translation>Your work could not be saved: your share of the disk of %1 is used up. Delete some of your files on it.</translation>
    </message>
    <message>
        <source>Your work could not be saved: %1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</source>
        <translation>Your work could not be saved: %1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</translation>
    </message>
    <message>
        <source>Your work could not be saved: %1 is not there (a disk taken away?). Bring it back.</source>
        <translation>Your work could not be saved: %1 is not there (a disk taken away?). Bring it back.</translation>
    </message>
    <message>
        <source>Your work could not be saved: the disk of %1 failed to write (%2). Check the disk.</source>
        <translation>Your work could not be saved: the disk of %1 failed to write (%2). Check the disk.</translation>
    </message>
    <message>
        <source>Your work could not be saved in %1: %2.</source>
        <translation>Your work could not be saved in %1: %2.</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>A message, then what becomes of the work.</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Your work is kept and saved again at the next save and when you quit.</source>
        <translation>Your work is kept and saved again at the next save and when you quit.</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold something this version cannot show: it stays in their files as it is, and what you change on them is saved with it.</source>
        <translation>Pages shown in part: %1. They hold something this version cannot show: it stays in their files as it is, and what you change on them is saved with it.</translation>
    </message>
    <message>
        <source>Pages %1 hold more than the board can open at once: their files stay as they are, and what you draw on them is saved as a page of its own after each: %2.</source>
        <translation>Pages %1 hold more than the board can open at once: their files stay as they are, and what you draw on them is saved as a page of its own after each: %2.</translation>
    </message>
    <message>
        <source>Pages shown in part: %1. They hold something this version cannot show, so they stay in the cloud as they are: what you change on them is saved as a new page of the same day, on this computer and in the cloud.</source>
        <translation>Pages shown in part: %1. They hold something this version cannot show, so they stay in the cloud as they are: what you change on them is saved as a new page of the same day, on this computer and in the cloud.</translation>
    </message>
    <message>
        <source>, </source>
        <comment>Between the names of pages.</comment>
        <translation>, </translation>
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
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>VirtualKeyBoard</name>
    <message>
        <source>Virtual keyboard</source>
        <translation>Virtual keyboard</translation>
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
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Automatic startup at startup Brasko</source>
        <translation>Automatic startup at startup Brasko</translation>
    </message>
    <message>
        <source>Training</source>
        <translation>Training</translation>
    </message>
    <message>
        <source>* please ensure the same IP as the training equipment</source>
        <translation>* please ensure the same IP as the training equipment</translation>
    </message>
    <message>
        <source>Student Group</source>
        <translation>Student Group</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>File save to:</source>
        <translation>File save to:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>AboutWidget</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Welcome to visit our website </source>
        <translation>Welcome to visit our website </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Check Update</source>
        <translation>Check Update</translation>
    </message>
    <message>
        <source>Upgraded to the latest version</source>
        <translation>Upgraded to the latest version</translation>
    </message>
    <message>
        <source>Copyright © Brasko. All rights reserved.</source>
        <translation>Copyright © Brasko. All rights reserved.</translation>
    </message>
    <message>
        <source>Brasko</source>
        <translation>Brasko</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>Downloading update package...</source>
        <translation>Downloading update package...</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>UpdaterTooltip</name>
    <message>
        <source>Update notice</source>
        <translation>Update notice</translation>
    </message>
    <message>
        <source>Brasko已更新</source>
        <translation>Brasko is update successful</translation>
    </message>
    <message>
        <source>更新提示</source>
        <translation>Update notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Update notice</translation>
    </message>
</context>
<context>
    <name>CameraPlayerScene</name>
    <message>
        <source>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Opening the camera...&lt;/font&gt;</source>
        <translation>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Opening the camera...&lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Open camera failed...&lt;/font&gt;</source>
        <translation>&lt;font size=&quot;20&quot; color=&quot;white&quot;&gt;Open camera failed...&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>CameraPlayerBtn</name>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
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
        <translation>Cloud Disk</translation>
    </message>
    <message>
        <source>  Cloud disk</source>
        <translation>  Cloud disk</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
</context>
<context>
    <name>WebView</name>
    <message>
        <source>Save as</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source> is download successed</source>
        <translation> is download successed</translation>
    </message>
    <message>
        <source> download failed</source>
        <translation> download failed</translation>
    </message>
</context>
<context>
    <name>VLCGroupingPlayer</name>
    <message>
        <source>Hard loading...</source>
        <translation>Hard loading...</translation>
    </message>
    <message>
        <source>Player error...</source>
        <translation>Player error...</translation>
    </message>
</context>
<context>
    <name>GroupingEmptyWidget</name>
    <message>
        <source>No signal...</source>
        <translation>No signal...</translation>
    </message>
</context>
<context>
    <name>VLCRecordPlayer</name>
    <message>
        <source>This video cannot be played.</source>
        <translation>This video cannot be played.</translation>
    </message>
    <message>
        <source>This video is damaged: it cannot be played to its end.</source>
        <translation>This video is damaged: it cannot be played to its end.</translation>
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
        <translation>Playing: </translation>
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
        <translation>The live URL is empty. Please check the device or network.</translation>
    </message>
    <message>
        <source>This video is damaged: it cannot be played to its end.</source>
        <translation>This video is damaged: it cannot be played to its end.</translation>
    </message>
</context>
<context>
    <name>DecodeThread</name>
    <message>
        <source>Hard loading...</source>
        <translation>Hard loading...</translation>
    </message>
</context>
<context>
    <name>StartBar</name>
    <message>
        <source>Open annotation</source>
        <translation>Open annotation</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>Open video</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>You have not logged in yet</source>
        <translation>You have not logged in yet</translation>
    </message>
    <message>
        <source>The video recorded after login does not need to be copied and automatically synchronized to 
your cloud disk account, you can enjoy online viewing and one-click sharing.</source>
        <translation>The video recorded after login does not need to be copied and automatically synchronized to 
your cloud disk account, you can enjoy online viewing and one-click sharing.</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>Start Record</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>Microphone is not connected</source>
        <translation>Microphone is not connected</translation>
    </message>
    <message>
        <source>Cannot record teaching audio when recording continues</source>
        <translation>Cannot record teaching audio when recording continues</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
</context>
<context>
    <name>ExpandBar</name>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Training</source>
        <translation>Training</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Mark</translation>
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
        <translation>Demos</translation>
    </message>
    <message>
        <source>教学回看</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>分组实操</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>实操回看</source>
        <translation>Examine</translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>Files</translation>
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
        <translation> Record</translation>
    </message>
    <message>
        <source> 退出</source>
        <translation> Quit</translation>
    </message>
    <message>
        <source> 暂停</source>
        <translation> Pause</translation>
    </message>
    <message>
        <source> 结束</source>
        <translation> Stop</translation>
    </message>
    <message>
        <source> 拷贝</source>
        <translation> Copy</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> pause</source>
        <translation> Pause</translation>
    </message>
    <message>
        <source> continue</source>
        <translation> Continue</translation>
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
        <translation>Hard loading...</translation>
    </message>
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>Network error, please check network connection or IP Settings</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>End of recording reminder</source>
        <translation>End of recording reminder</translation>
    </message>
    <message>
        <source>You are in recording now. Please end recording first</source>
        <translation>You are in recording now. Please end recording first</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Stop Recording</translation>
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
        <translation>Teacher</translation>
    </message>
    <message>
        <source>student 1</source>
        <translation>Student Group 1</translation>
    </message>
    <message>
        <source>student 2</source>
        <translation>Student Group 2</translation>
    </message>
    <message>
        <source>student 3</source>
        <translation>Student Group 3</translation>
    </message>
    <message>
        <source>Hard loading...</source>
        <translation>Hard loading...</translation>
    </message>
    <message>
        <source>Network error, please check network connection or IP Settings</source>
        <translation>Network error, please check network connection or IP Settings</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>End of recording reminder</source>
        <translation>End of recording reminder</translation>
    </message>
    <message>
        <source>You are in recording now. Please end recording first</source>
        <translation>You are in recording now. Please end recording first</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Stop Recording</translation>
    </message>
</context>
<context>
    <name>BoardListWidget</name>
    <message>
        <source>login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>View my board files after login</source>
        <translation>View my board files after login</translation>
    </message>
    <message>
        <source> 选择日期</source>
        <translation> Select date</translation>
    </message>
    <message>
        <source>我的</source>
        <translation>Mine</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Select date</source>
        <translation>Select date</translation>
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
        <source>The cloud has not given this page's number, so it cannot be deleted here.</source>
        <translation>The cloud has not given this page's number, so it cannot be deleted here.</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>CloudDayBox</name>
    <message>
        <source>Too much for one day</source>
        <translation>Too much for one day</translation>
    </message>
    <message>
        <source>Not enough room on the disk</source>
        <translation>Not enough room on the disk</translation>
    </message>
    <message>
        <source>Too few files fit on the disk</source>
        <translation>Too few files fit on the disk</translation>
    </message>
    <message>
        <source>Your disk quota is used up</source>
        <translation>Your disk quota is used up</translation>
    </message>
    <message>
        <source>The folder cannot be written</source>
        <translation>The folder cannot be written</translation>
    </message>
    <message>
        <source>The save folder is missing</source>
        <translation>The save folder is missing</translation>
    </message>
    <message>
        <source>The disk reports an error</source>
        <translation>The disk reports an error</translation>
    </message>
    <message>
        <source>The pages could not be downloaded</source>
        <translation>The pages could not be downloaded</translation>
    </message>
    <message>
        <source>they hold more than %1 files, more than one day may bring.</source>
        <translation>they hold more than %1 files, more than one day may bring.</translation>
    </message>
    <message>
        <source>they take more than %1 MB, more than one day may bring.</source>
        <translation>they take more than %1 MB, more than one day may bring.</translation>
    </message>
    <message>
        <source>there is not enough room left in %1, where some is kept free for your own work. Free some room on the disk.</source>
        <translation>there is not enough room left in %1, where some is kept free for your own work. Free some room on the disk.</translation>
    </message>
    <message>
        <source>the disk of %1 can hold too few more files, and some are kept free for your own work. Delete some files on it.</source>
        <translation>the disk of %1 can hold too few more files, and some are kept free for your own work. Delete some files on it.</translation>
    </message>
    <message>
        <source>your share of the disk of %1 is used up. Delete some of your files on it.</source>
        <translation>your share of the disk of %1 is used up. Delete some of your files on it.</translation>
    </message>
    <message>
        <source>%1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</source>
        <translation>%1 cannot be written (a read-only disk, or a folder you may not write). Make it writable.</translation>
    </message>
    <message>
        <source>%1 is not there (a disk taken away?). Bring it back.</source>
        <translation>%1 is not there (a disk taken away?). Bring it back.</translation>
    </message>
    <message>
        <source>the disk of %1 failed to write (%2). Check the disk.</source>
        <translation>the disk of %1 failed to write (%2). Check the disk.</translation>
    </message>
    <message>
        <source>%1 could not be written (%2).</source>
        <translation>%1 could not be written (%2).</translation>
    </message>
    <message>
        <source>The cloud pages of %1 were not downloaded: %2 What had come of them was removed; your own pages are untouched.</source>
        <translation>The cloud pages of %1 were not downloaded: %2 What had come of them was removed; your own pages are untouched.</translation>
    </message>
    <message>
        <source>Open cloud board</source>
        <translation>Open cloud board</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>BoardListCalendar</name>
    <message>
        <source>Now</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
</context>
<context>
    <name>ScreenRecordWidget</name>
    <message>
        <source>Recording teaching completed, Blackboard is syncing</source>
        <translation>Recording completed, syncing</translation>
    </message>
    <message>
        <source>Recording teaching completed, Please rest properly</source>
        <translation>The video has been recorded for two hours, please take a break</translation>
    </message>
    <message>
        <source>Recording teaching completed</source>
        <translation>Recording completed</translation>
    </message>
    <message>
        <source>The video file is saved in:
</source>
        <translation>The video file is saved in:
</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Microphone disconnected</source>
        <translation>Microphone disconnected</translation>
    </message>
    <message>
        <source>Recording video has ended, please check if microphone is connected</source>
        <translation>The recording has ended, please check that the microphone is connected</translation>
    </message>
</context>
<context>
    <name>ThreeSecCountdown</name>
    <message>
        <source>即将进入录制</source>
        <translation>Coming recording</translation>
    </message>
</context>
<context>
    <name>EndRecordLoading</name>
    <message>
        <source>Saving</source>
        <translation>Saving</translation>
    </message>
</context>
<context>
    <name>ReviewDemosRecord</name>
    <message>
        <source>Review</source>
        <translation>Review</translation>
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
        <translation>Examine</translation>
    </message>
    <message>
        <source>教师</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>学生分组1</source>
        <translation>Student Group 1</translation>
    </message>
    <message>
        <source>学生分组2</source>
        <translation>Student Group 2</translation>
    </message>
    <message>
        <source>学生分组3</source>
        <translation>Student Group 3</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>VideoFileListWidget</name>
    <message>
        <source>There is no file at present</source>
        <translation>There is no file at present</translation>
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
        <translation>The current date: %1</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
</context>
<context>
    <name>UDiskInfoView</name>
    <message>
        <source>available</source>
        <translation>available</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>total</source>
        <translation>total</translation>
    </message>
    <message>
        <source>Unknown size</source>
        <translation>Unknown size</translation>
    </message>
</context>
<context>
    <name>VideoFileView</name>
    <message>
        <source>示范教学</source>
        <translation>Demo Teaching</translation>
    </message>
    <message>
        <source>分组实操</source>
        <translation>Group Practice</translation>
    </message>
    <message>
        <source>教师</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>学生分组1</source>
        <translation>Student Group 1</translation>
    </message>
    <message>
        <source>学生分组2</source>
        <translation>Student Group 2</translation>
    </message>
    <message>
        <source>学生分组3</source>
        <translation>Student Group 3</translation>
    </message>
    <message>
        <source>Hard loading...</source>
        <translation>Hard loading...</translation>
    </message>
    <message>
        <source>All Video Files &gt;</source>
        <translation>All Video Files &gt;</translation>
    </message>
    <message>
        <source>请选择需要拷贝的文件</source>
        <translation>Please select the file you want to copy</translation>
    </message>
    <message>
        <source>Demos</source>
        <translation>Demos</translation>
    </message>
    <message>
        <source>Practice</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>Teacher</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>Student group one</source>
        <translation>Student group one</translation>
    </message>
    <message>
        <source>Student group two</source>
        <translation>Student group two</translation>
    </message>
    <message>
        <source>Student group three</source>
        <translation>Student group three</translation>
    </message>
    <message>
        <source>There is no file at present</source>
        <translation>There is no file at present</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>File copying</source>
        <translation>File copying</translation>
    </message>
    <message>
        <source>There are files being copied, please wait and try again</source>
        <translation>There are files being copied, please wait and try again</translation>
    </message>
    <message>
        <source>No USB device</source>
        <translation>No USB device</translation>
    </message>
    <message>
        <source>No USB device found, please check if the USB is inserted</source>
        <translation>No USB device found, please check if the USB is inserted</translation>
    </message>
    <message>
        <source>Please select a folder or file</source>
        <translation>Please select a folder or file</translation>
    </message>
    <message>
        <source>There are no files in the folder of your choice</source>
        <translation>There are no files in the folder of your choice</translation>
    </message>
    <message>
        <source>Copy failed</source>
        <translation>Copy failed</translation>
    </message>
    <message>
        <source>U disk is out of memory, please try again after cleaning</source>
        <translation>U disk is out of memory, please try again after cleaning</translation>
    </message>
    <message>
        <source>The device listed a file that cannot be copied</source>
        <translation>The device listed a file that cannot be copied</translation>
    </message>
</context>
<context>
    <name>DownLoadFileProcessView</name>
    <message>
        <source>正在拷贝</source>
        <translation>Copying</translation>
    </message>
    <message>
        <source>总进度</source>
        <translation>Total progress</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>后台拷贝</source>
        <translation>Backstage copy</translation>
    </message>
    <message>
        <source>Demos</source>
        <translation>Demos</translation>
    </message>
    <message>
        <source>Practice</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>Teacher</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>Student group one</source>
        <translation>Student group one</translation>
    </message>
    <message>
        <source>Student group two</source>
        <translation>Student group two</translation>
    </message>
    <message>
        <source>Student group three</source>
        <translation>Student group three</translation>
    </message>
    <message>
        <source>Copying to</source>
        <translation>Copying to</translation>
    </message>
    <message>
        <source>For the rest of</source>
        <translation>For the rest of</translation>
    </message>
    <message>
        <source>The remaining items</source>
        <translation>The remaining items</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Exit copy</source>
        <translation>Exit copy</translation>
    </message>
    <message>
        <source>Exit will not be able to continue transferring files. Are you sure you want to exit?</source>
        <translation>Exit will not be able to continue transferring files. Are you sure you want to exit?</translation>
    </message>
    <message>
        <source>Determine</source>
        <translation>Determine</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Copy failed</source>
        <translation>Copy failed</translation>
    </message>
    <message>
        <source>The recording day is not valid</source>
        <translation>The recording day is not valid</translation>
    </message>
    <message>
        <source>The device listed a file that cannot be copied</source>
        <translation>The device listed a file that cannot be copied</translation>
    </message>
    <message>
        <source>There is nothing to copy</source>
        <translation>There is nothing to copy</translation>
    </message>
    <message>
        <source>No USB device found, please check if the USB is inserted</source>
        <translation>No USB device found, please check if the USB is inserted</translation>
    </message>
    <message>
        <source>U disk is out of memory, please try again after cleaning</source>
        <translation>U disk is out of memory, please try again after cleaning</translation>
    </message>
    <message>
        <source>There is not enough space on this computer</source>
        <translation>There is not enough space on this computer</translation>
    </message>
    <message>
        <source>Download failed, please check the device</source>
        <translation>Download failed, please check the device</translation>
    </message>
    <message>
        <source>The USB stick was removed</source>
        <translation>The USB stick was removed</translation>
    </message>
    <message>
        <source>Copying to the USB stick failed</source>
        <translation>Copying to the USB stick failed</translation>
    </message>
    <message>
        <source>A folder on the USB stick is a link: the copy stopped. Please remove the link and try again</source>
        <translation>A folder on the USB stick is a link: the copy stopped. Please remove the link and try again</translation>
    </message>
</context>
<context>
    <name>RegistrarLauncher</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Screen recording is not available</source>
        <translation>Screen recording is not available</translation>
    </message>
    <message>
        <source>The screen capture source is missing and could not be registered.</source>
        <translation>The screen capture source is missing and could not be registered.</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
</context>
<context>
    <name>FolderOpener</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>The folder could not be opened</source>
        <translation>The folder could not be opened</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
</context>
<context>
    <name>RefusedServiceNotice</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>A service was not used</source>
        <translation>A service was not used</translation>
    </message>
    <message>
        <source>Brasko sent nothing to the service at %1 on this computer: it is not proven to be yours (a program of another account may listen there). Your work is kept and goes out once the service is yours; start Brasko with its start script to have its own services.</source>
        <translation>Brasko sent nothing to the service at %1 on this computer: it is not proven to be yours (a program of another account may listen there). Your work is kept and goes out once the service is yours; start Brasko with its start script to have its own services.</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
</context>
<context>
    <name>SingleInstanceApplication</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Brasko cannot start</source>
        <translation>Brasko cannot start</translation>
    </message>
    <message>
        <source>Brasko cannot tell whether it already runs for you on this folder: the channel it asks cannot be used (%1). Close the program that holds it and start Brasko again.</source>
        <translation>Brasko cannot tell whether it already runs for you on this folder: the channel it asks cannot be used (%1). Close the program that holds it and start Brasko again.</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
    <message>
        <source>a program of user %1 answers on it</source>
        <translation>a program of user %1 answers on it</translation>
    </message>
    <message>
        <source>an earlier start of Brasko holds it, but does not answer</source>
        <translation>an earlier start of Brasko holds it, but does not answer</translation>
    </message>
    <message>
        <source>it cannot be made: %1</source>
        <translation>it cannot be made: %1</translation>
    </message>
</context>
<context>
    <name>ResizeablePixmapItem</name>
    <message>
        <source>Insert picture</source>
        <translation>Insert picture</translation>
    </message>
    <message>
        <source>Picture not inserted</source>
        <translation>Picture not inserted</translation>
    </message>
    <message>
        <source>%1 is not put on the page: it is larger than the board opens, takes too long to open, or is not a JPEG, PNG, BMP or GIF picture. The file itself is not changed.</source>
        <translation>%1 is not put on the page: it is larger than the board opens, takes too long to open, or is not a JPEG, PNG, BMP or GIF picture. The file itself is not changed.</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>This picture cannot be shown</source>
        <translation>This picture cannot be shown</translation>
    </message>
</context>
<context>
    <name>HeldWorkBoxes</name>
    <message>
        <source>, </source>
        <comment>Between the names of held work.</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>page %1</translation>
    </message>
    <message>
        <source>the page list of %1</source>
        <translation>the page list of %1</translation>
    </message>
    <message>
        <source>the screen mark of %1</source>
        <translation>the screen mark of %1</translation>
    </message>
    <message>
        <source>Go back and free some room, and it is saved where it belongs. If you quit now, it is lost.</source>
        <translation>Go back and free some room, and it is saved where it belongs. If you quit now, it is lost.</translation>
    </message>
    <message>
        <source>Go back and free some room, and it is saved where it belongs. If you quit now, it is kept in %1 and brought back at the next start.</source>
        <translation>Go back and free some room, and it is saved where it belongs. If you quit now, it is kept in %1 and brought back at the next start.</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <comment>The cause, what is not saved, and the choice.</comment>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>Not saved yet: %1.</source>
        <translation>Not saved yet: %1.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Go back</translation>
    </message>
    <message>
        <source>screen marks (%1)</source>
        <translation>screen marks (%1)</translation>
    </message>
    <message>
        <source>What could not be saved at the last quit was kept in %1 and is back in its place: %2.</source>
        <translation>What could not be saved at the last quit was kept in %1 and is back in its place: %2.</translation>
    </message>
    <message>
        <source>Page %1 was saved again since, so what was kept of it is back as page %2.</source>
        <translation>Page %1 was saved again since, so what was kept of it is back as page %2.</translation>
    </message>
    <message>
        <source>Some of it still cannot be written (%1): it stays in %2 and is brought back at the next start.</source>
        <translation>Some of it still cannot be written (%1): it stays in %2 and is brought back at the next start.</translation>
    </message>
    <message>
        <source>Save Board</source>
        <translation>Save Board</translation>
    </message>
    <message>
        <source>Your work is back</source>
        <translation>Your work is back</translation>
    </message>
    <message>
        <source>Your work is kept</source>
        <translation>Your work is kept</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
</context>
</TS>
