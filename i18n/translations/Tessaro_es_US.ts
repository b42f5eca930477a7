<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>音频分离</source>
        <translation>Audio separation</translation>
    </message>
    <message>
        <source>下载器</source>
        <translation>Downloader</translation>
    </message>
    <message>
        <source>更多软件</source>
        <translation>More software</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>contact us</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About this software</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>SettingSpanelQtWidgetsClassClass</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>通用设置</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>下载设置</source>
        <translation>download settings</translation>
    </message>
</context>
<context>
    <name>General_settings_Widgets</name>
    <message>
        <source>恢复默认设置</source>
        <translation>restore default settings</translation>
    </message>
    <message>
        <source>重置成功!请重启软件</source>
        <translation>Reset successful! Please restart the software</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>检测到新版本</source>
        <translation>new version detected</translation>
    </message>
    <message>
        <source>本地版本</source>
        <translation>local version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>new version</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>update content</translation>
    </message>
    <message>
        <source>去更新</source>
        <translation>to update</translation>
    </message>
    <message>
        <source>跳过本版本更新</source>
        <translation>Skip this version update</translation>
    </message>
    <message>
        <source>下次再说</source>
        <translation>next time</translation>
    </message>
</context>
<context>
    <name>UserMainWindow</name>
    <message>
        <source>用户信息</source>
        <translation>User Info</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>注销</source>
        <translation>log out</translation>
    </message>
    <message>
        <source>注销成功</source>
        <translation>Logout succeeded</translation>
    </message>
    <message>
        <source>免费注册</source>
        <translation>free registration</translation>
    </message>
    <message>
        <source>网络请求错误</source>
        <translation>network request error</translation>
    </message>
    <message>
        <source>获取信息失败</source>
        <translation>Failed to get information</translation>
    </message>
    <message>
        <source>需要重新登录才能继续</source>
        <translation>Re-login is required to continue</translation>
    </message>
</context>
<context>
    <name>LoginWindow</name>
    <message>
        <source>邮箱</source>
        <translation>email</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>password</translation>
    </message>
    <message>
        <source>记住邮箱</source>
        <translation>remember email</translation>
    </message>
    <message>
        <source>忘记密码</source>
        <translation>forget the password</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>没有账号!免费注册</source>
        <translation>No account! Register for free</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Login failed</translation>
    </message>
    <message>
        <source>邮箱或密码不能为空</source>
        <translation>Email or password cannot be empty</translation>
    </message>
</context>
<context>
    <name>UserInfoWindow</name>
    <message>
        <source>名称:</source>
        <translation>name:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>email:</translation>
    </message>
    <message>
        <source>金币:</source>
        <translation>gold:</translation>
    </message>
    <message>
        <source>退出登录</source>
        <translation>sign out</translation>
    </message>
</context>
<context>
    <name>RegisterWndow</name>
    <message>
        <source>昵称:</source>
        <translation>nick name:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>email:</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>email</translation>
    </message>
    <message>
        <source>验证码:</source>
        <translation>verification code:</translation>
    </message>
    <message>
        <source>发送验证码</source>
        <translation>Send the verification code</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>password:</translation>
    </message>
    <message>
        <source>确定密码:</source>
        <translation>confirm password:</translation>
    </message>
    <message>
        <source>密码确认</source>
        <translation>Password Confirmation</translation>
    </message>
    <message>
        <source>邀请码</source>
        <translation>Invitation code</translation>
    </message>
    <message>
        <source>没有不用填</source>
        <translation>no need to fill</translation>
    </message>
    <message>
        <source>我已读并同意</source>
        <translation>I have read and agree</translation>
    </message>
    <message>
        <source>本条款和条件</source>
        <translation>these terms and conditions</translation>
    </message>
    <message>
        <source>注册</source>
        <translation>register</translation>
    </message>
    <message>
        <source>已经有账号?马上登录</source>
        <translation>Already have an account? Login now</translation>
    </message>
    <message>
        <source>大于3个字符</source>
        <translation>more than 3 characters</translation>
    </message>
    <message>
        <source>大于6个字符</source>
        <translation>more than 6 characters</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>error!</translation>
    </message>
    <message>
        <source>输入不能为空</source>
        <translation>Input can not be empty</translation>
    </message>
    <message>
        <source>邮箱格式不对,请重新输入</source>
        <translation>The email format is wrong, please re-enter</translation>
    </message>
    <message>
        <source>2次输入密码不一致!</source>
        <translation>The 2 input passwords are inconsistent!</translation>
    </message>
    <message>
        <source>请输入6-20个非空白字符密码</source>
        <translation>Please enter a password of 6-20 non-blank characters</translation>
    </message>
    <message>
        <source>需要勾选注册协议和条款</source>
        <translation>Need to check the registration agreement and terms</translation>
    </message>
    <message>
        <source>邮箱验证码不能为空</source>
        <translation>Email verification code cannot be empty</translation>
    </message>
    <message>
        <source>邮箱收到验证码</source>
        <translation>Email received verification code</translation>
    </message>
    <message>
        <source>验证码发送成功</source>
        <translation>Verification code sent successfully</translation>
    </message>
    <message>
        <source>验证码发送失败</source>
        <translation>Failed to send verification code</translation>
    </message>
    <message>
        <source>注册成功</source>
        <translation>registration success</translation>
    </message>
    <message>
        <source>注册失败</source>
        <translation>registration failed</translation>
    </message>
</context>
</TS>
