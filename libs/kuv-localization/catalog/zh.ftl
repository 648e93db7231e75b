## 对话框按钮
kuv_ok = 好
kuv_cancel = 取消
kuv_yes = 是
kuv_no = 否
kuv_done = 完成
kuv_save = 存储
kuv_open = 打开
kuv_open_folder = 选择文件夹
kuv_close = 关闭
kuv_delete = 删除

## 标准菜单及其命令
kuv_cut = 剪切
kuv_copy = 拷贝
kuv_paste = 粘贴
kuv_select_all = 全选
kuv_undo = 撤销
kuv_redo = 重做
kuv_about = 关于
kuv_quit = 退出
kuv_preferences = 偏好设置
kuv_minimize = 最小化
kuv_fullscreen = 进入全屏幕
kuv_edit = 编辑
kuv_about_app = 关于{$app}
kuv_quit_app = 退出{$app}
kuv_window = 窗口
kuv_new_window = 新建窗口
kuv_zoom = 缩放
kuv_bring_all_front = 前置全部窗口
kuv_settings_language = 语言
kuv_settings_theme = 外观
kuv_theme_light = 浅色
kuv_theme_dark = 深色
kuv_theme_system = 跟随系统
kuv_toggle_sidebar = 显示或隐藏边栏
kuv_back = 返回
kuv_file = 文件
kuv_view = 显示
kuv_help = 帮助
kuv_menu = 菜单
kuv_search = 搜索
kuv_services = 服务
kuv_hide = 隐藏
kuv_hide_others = 隐藏其他
kuv_show_all = 全部显示

## 颜色选择器，仅供屏幕阅读器朗读
kuv_color = 颜色
kuv_color_hue = 色相
kuv_color_shade = 饱和度和亮度
kuv_color_opacity = 不透明度

## 日历，仅供屏幕阅读器朗读
kuv_calendar_previous_month = 上个月
kuv_calendar_next_month = 下个月
kuv_calendar_previous_year = 上一年
kuv_calendar_next_year = 下一年

## 设置与关于
kuv_settings = 设置
kuv_check_for_updates = 检查更新…
kuv_settings_general = 通用
kuv_settings_updates = 更新
kuv_about_version = 版本 {$version}
kuv_about_build = 构建 {$build}
kuv_about_website = 网站
kuv_about_source = 源代码
kuv_about_privacy = 隐私政策
kuv_about_licenses = 许可证
kuv_about_acknowledgements = 致谢
kuv_settings_done = 完成
