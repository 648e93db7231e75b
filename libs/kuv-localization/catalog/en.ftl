# Framework texts. Every language defines the same ids with the same variables.

## Dialog buttons
kuv_ok = OK
kuv_cancel = Cancel
kuv_yes = Yes
kuv_no = No
kuv_done = Done
kuv_save = Save
kuv_open = Open
kuv_open_folder = Choose Folder
kuv_close = Close
kuv_delete = Delete

## Standard menus and their commands
kuv_cut = Cut
kuv_copy = Copy
kuv_paste = Paste
kuv_select_all = Select All
kuv_undo = Undo
kuv_redo = Redo
kuv_about = About
kuv_quit = Quit
kuv_preferences = Preferences
kuv_minimize = Minimize
kuv_fullscreen = Enter Full Screen
kuv_edit = Edit
kuv_about_app = About {$app}
kuv_quit_app = Quit {$app}
kuv_window = Window
kuv_new_window = New Window
kuv_zoom = Zoom
kuv_bring_all_front = Bring All to Front
kuv_settings_language = Language
kuv_settings_theme = Appearance
kuv_theme_light = Light
kuv_theme_dark = Dark
kuv_theme_system = System
kuv_toggle_sidebar = Toggle Sidebar
kuv_back = Back
kuv_file = File
kuv_view = View
kuv_help = Help
kuv_menu = Menu
kuv_search = Search
kuv_services = Services
kuv_hide = Hide
kuv_hide_others = Hide Others
kuv_show_all = Show All

## Colour picker, read by screen readers only
kuv_color = Colors
kuv_color_hue = Hue
kuv_color_shade = Saturation and brightness
kuv_color_opacity = Opacity

## Calendar, read by screen readers only
kuv_calendar_previous_month = Previous month
kuv_calendar_next_month = Next month
kuv_calendar_previous_year = Previous year
kuv_calendar_next_year = Next year

## Settings and About
kuv_settings = Settings
kuv_check_for_updates = Check for Updates…
kuv_settings_general = General
kuv_settings_updates = Updates
kuv_about_version = Version {$version}
kuv_about_build = Build {$build}
kuv_about_website = Website
kuv_about_source = Source Code
kuv_about_privacy = Privacy Policy
kuv_about_licenses = Licenses
kuv_about_acknowledgements = Acknowledgements
kuv_settings_done = Done
